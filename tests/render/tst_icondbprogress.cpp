// SPDX-License-Identifier: MIT
// icondb's progress count: shown in place while standard error is a terminal (a pseudo-terminal
// here), cleared when the work is done, and never written when standard error is not a terminal.
#include "TestFiles.h"
#include "ToolRun.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// The number of icons and also of models in the test database, so that the count ends at the same
// figure whether a command goes through icons or models.
constexpr int kIcons = 25;

// A run of the tool whose standard error is the given terminal.
class TerminalProcess : public QProcess
{
public:
    // The descriptor is borrowed: the test that opened it also closes it, and must keep it open
    // until the process has started.
    explicit TerminalProcess(int terminal) : m_terminal(terminal) { }

protected:
    // This runs in the child process after Qt has set up its own channels and before the tool is
    // started, so it replaces the pipe Qt put on standard error. Between fork and exec, only
    // async-signal-safe calls such as dup2() belong here.
    void setupChildProcess() override { ::dup2(m_terminal, STDERR_FILENO); }

private:
    int m_terminal;
};

// Everything the terminal has received so far.
QByteArray drain(int controller)
{
    QByteArray received;
    char buffer[4096];
    for (;;) {
        // The controller must be non-blocking. Then a read with nothing waiting returns -1 and
        // ends the loop; otherwise it would wait here for output while the test still holds the
        // terminal open.
        const ssize_t count = ::read(controller, buffer, sizeof buffer);
        if (count <= 0)
            return received;
        received.append(buffer, int(count));
    }
}

}

class TestIcondbProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void countsOnlyOnATerminal_data();
    void countsOnlyOnATerminal();

private:
    QStringList arguments(const QString &command) const;

    QTemporaryDir m_folder;
};

void TestIcondbProgress::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("icons")));
    QString models = QStringLiteral("default\tic_nas_0b_t1\n");
    const QByteArray icon =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><path d=\"M2 2h12v12H2z\"/></svg>";
    QVERIFY(TestFiles::writeFile(m_folder.filePath(QStringLiteral("icons/ic_nas_0b_t1.svg")), icon));
    // Starting at 1 leaves room for the default icon: 24 numbered icons and that one make 25. Each
    // gets a model of its own, such as "m-1" with "ic_1".
    for (int i = 1; i < kIcons; ++i) {
        const QString name = QStringLiteral("ic_%1").arg(i);
        QVERIFY(TestFiles::writeFile(m_folder.filePath(QStringLiteral("icons/%1.svg").arg(name)), icon));
        models += QStringLiteral("m-%1\t%2\n").arg(i).arg(name);
    }
    QVERIFY(TestFiles::writeFile(m_folder.filePath(QStringLiteral("models.tsv")), models.toUtf8()));
    // Built once here so that the check and sheet rows find a database whichever row runs first.
    // The build row writes the same file again.
    const ToolRun build = ToolRun::run(QStringLiteral(ICONDB_TOOL), arguments(QStringLiteral("build")));
    QVERIFY2(build.exitCode == 0, qPrintable(build.errors));
}

QStringList TestIcondbProgress::arguments(const QString &command) const
{
    const QString db = m_folder.filePath(QStringLiteral("icons.db"));
    if (command == QLatin1String("build"))
        return {command,
                db,
                QStringLiteral("--models"),
                m_folder.filePath(QStringLiteral("models.tsv")),
                QStringLiteral("--icons"),
                m_folder.filePath(QStringLiteral("icons")),
                QStringLiteral("--version"),
                QStringLiteral("1"),
                QStringLiteral("--style-version"),
                QStringLiteral("1")};
    if (command == QLatin1String("check"))
        return {command, db};
    // Every other command ends up here, which in this test means sheet, the one that also needs an
    // output file.
    return {command, db, m_folder.filePath(QStringLiteral("sheet.png"))};
}

void TestIcondbProgress::countsOnlyOnATerminal_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("what");
    QTest::newRow("build") << "build"
                           << "checking icons";
    QTest::newRow("check") << "check"
                           << "checking icons";
    QTest::newRow("sheet") << "sheet"
                           << "drawing models";
}

void TestIcondbProgress::countsOnlyOnATerminal()
{
    QFETCH(QString, command);
    QFETCH(QString, what);

    int controller = -1;
    int terminal = -1;
    QVERIFY(::openpty(&controller, &terminal, nullptr, nullptr, nullptr) == 0);
    // Set before the process starts, as drain() relies on it from its first call.
    QVERIFY(::fcntl(controller, F_SETFL, ::fcntl(controller, F_GETFL) | O_NONBLOCK) == 0);
    TerminalProcess process(terminal);
    process.start(QStringLiteral(ICONDB_TOOL), arguments(command));
    QVERIFY(process.waitForStarted());
    // Read while it runs, so that a full terminal buffer never holds the tool up.
    QByteArray received;
    const QDeadlineTimer deadline(60000);
    // Each round waits at most 50 milliseconds for the end and then empties the terminal. The
    // deadline ends the loop if the tool hangs.
    while (!process.waitForFinished(50) && !deadline.hasExpired())
        received += drain(controller);
    // Collects what the tool wrote after the last round, which includes the clearing of the count.
    // It has to come before the controller is closed.
    received += drain(controller);
    ::close(terminal);
    ::close(controller);
    // Checked after both descriptors are closed, because a failed comparison leaves the function
    // at once.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    const QString shown = QString::fromUtf8(received);
    // arg() fills both places marked %2 with the same number, giving "icondb: checking icons: 25
    // of 25". Its 32 characters are also the number of spaces expected at the end.
    const QString last = QStringLiteral("icondb: %1: %2 of %2").arg(what).arg(kIcons);
    QVERIFY2(shown.startsWith(QStringLiteral("\ricondb: %1: 1 of %2\r").arg(what).arg(kIcons)), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1Char('\r') + last + QLatin1Char('\r')), qPrintable(shown));
    // Cleared at the end: spaces over the count.
    QVERIFY2(shown.endsWith(QLatin1Char('\r') + QString(last.size(), QLatin1Char(' ')) + QLatin1Char('\r')),
             qPrintable(shown));
    // A line break would move the cursor on, and the next count would no longer overwrite the one
    // before.
    QVERIFY(!shown.contains(QLatin1Char('\n')));

    // Standard error that is no terminal gets no count.
    const ToolRun piped = ToolRun::run(QStringLiteral(ICONDB_TOOL), arguments(command));
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.errors, QString());
}

QTEST_GUILESS_MAIN(TestIcondbProgress)
#include "tst_icondbprogress.moc"
