// SPDX-License-Identifier: MIT
// Claims between processes: a living holder's claim excludes every other claim, one of a holder
// that died does not, and a claim of this process excludes the other claims of this process too.
#include "ProcessClaim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {
// The test program run as a holder: claims argv[2], says so, then either waits for its standard
// input to close and releases ("hold"), or ends at once without releasing ("crash").
int runHolder(const char *mode, const char *path)
{
    ProcessClaim claim(QString::fromLocal8Bit(path));
    if (!claim.tryClaim())
        return 2;
    std::puts("held");
    std::fflush(stdout);
    if (qstrcmp(mode, "crash") == 0)
        std::_Exit(3);
    while (std::getchar() != EOF) { }
    return 0;
}
}

class ProcessClaimTest : public QObject
{
    Q_OBJECT

private slots:
    void livingHolderExcludesOthers();
    void deadHoldersClaimIsStale();
    void claimsOfOneProcessExcludeEachOther();
    void claimWhoseFileWasRemovedGoesQuietly_data();
    void claimWhoseFileWasRemovedGoesQuietly();

private:
    bool startHolder(QProcess *holder, const char *mode, const QString &path);
    QTemporaryDir m_dir;
};

bool ProcessClaimTest::startHolder(QProcess *holder, const char *mode, const QString &path)
{
    holder->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), path});
    if (!holder->waitForStarted(30000))
        return false;
    while (!holder->canReadLine()) {
        if (!holder->waitForReadyRead(30000))
            return false;
    }
    return holder->readLine().trimmed() == "held";
}

void ProcessClaimTest::livingHolderExcludesOthers()
{
    const QString path = m_dir.filePath(QStringLiteral("living.lock"));
    QProcess holder;
    QVERIFY(startHolder(&holder, "hold", path));
    QVERIFY(ProcessClaim::isClaimed(path));
    ProcessClaim mine(path);
    QVERIFY(!mine.tryClaim());
    QVERIFY(QFileInfo::exists(path));

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!ProcessClaim::isClaimed(path));
    QVERIFY(mine.tryClaim());
}

void ProcessClaimTest::deadHoldersClaimIsStale()
{
    const QString path = m_dir.filePath(QStringLiteral("dead.lock"));
    QProcess holder;
    QVERIFY(startHolder(&holder, "crash", path));
    // The holder ends right after its line: the wait for that line may already have seen it end (on
    // Windows it then has), and waitForFinished() answers false for a process that has.
    QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(30000));
    QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
    QCOMPARE(holder.exitCode(), 3);
    // The crash left its file; it claims nothing.
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!ProcessClaim::isClaimed(path));
    ProcessClaim mine(path);
    QVERIFY(mine.tryClaim());
    QVERIFY(ProcessClaim::isClaimed(path));
}

void ProcessClaimTest::claimsOfOneProcessExcludeEachOther()
{
    const QString path = m_dir.filePath(QStringLiteral("own.lock"));
    {
        ProcessClaim first(path);
        QVERIFY(first.tryClaim());
        ProcessClaim second(path);
        QVERIFY(!second.tryClaim());
        QVERIFY(ProcessClaim::isClaimed(path));
        // Probing does not take it away from its holder.
        QVERIFY(first.isHeld());
        QVERIFY(QFileInfo::exists(path));
    }
    QVERIFY(!QFileInfo::exists(path));
}

void ProcessClaimTest::claimWhoseFileWasRemovedGoesQuietly_data()
{
    QTest::addColumn<bool>("folderToo");
    QTest::newRow("its file") << false;
    QTest::newRow("its folder") << true;
}

namespace {
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}
}

// Another program may sweep the folder a claim lies in; giving the claim up then says nothing.
void ProcessClaimTest::claimWhoseFileWasRemovedGoesQuietly()
{
    QFETCH(bool, folderToo);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("swept"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/claim.lock");
    ProcessClaim claim(path);
    QVERIFY(claim.tryClaim());
    if (!(folderToo ? QDir(folder).removeRecursively() : QFile::remove(path)))
        QSKIP("a held claim's file cannot be removed here (Windows keeps it while it is open)");

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    claim.release();
    qInstallMessageHandler(previous);
    QCOMPARE(g_messages, QStringList());
    QVERIFY(!claim.isHeld());
    QVERIFY(!QFileInfo::exists(path));
    // The folder is not made again.
    QCOMPARE(QFileInfo::exists(folder), !folderToo);
    if (!folderToo) {
        QVERIFY(claim.tryClaim());
        QVERIFY(ProcessClaim::isClaimed(path));
    }
}

int main(int argc, char *argv[])
{
    if (argc == 3 && (qstrcmp(argv[1], "hold") == 0 || qstrcmp(argv[1], "crash") == 0))
        return runHolder(argv[1], argv[2]);
    QCoreApplication app(argc, argv);
    ProcessClaimTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processclaim.moc"
