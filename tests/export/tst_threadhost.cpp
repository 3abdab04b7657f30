// SPDX-License-Identifier: MIT
// Hosts without Qt that use the library from threads that come and go, and that unload and load it
// again: run through the threadhost program, whose errors (Qt's and GLib's warnings among them) must
// stay empty while the library's debug lines are switched off, and whose answers must be drawn
// pictures.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "PixelCensus.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

class ThreadHostTest : public QObject
{
    Q_OBJECT

private slots:
    void hostThreadsAndReloads_data();
    void hostThreadsAndReloads();
};

void ThreadHostTest::hostThreadsAndReloads_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QStringList>("mode");
    QTest::newRow("threads") << "app" << QStringList{"threads"};
    QTest::newRow("threads, non-ascii application folder")
            << QString::fromUtf8("Prüfung App") << QStringList{"threads"};
    QTest::newRow("30 load-use-unload cycles") << "app" << QStringList{"reload"};
}

void ThreadHostTest::hostThreadsAndReloads()
{
    QFETCH(QString, appName);
    QFETCH(QStringList, mode);
    AppFolder folder(appName);
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.dataHome());
    // Only Qt's and GLib's own complaints count here; the library's lines (the test feed is refused) are off.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("iconlib.debug=false;iconlib.warning=false"));
    process.setProcessEnvironment(environment);
    QStringList arguments = mode;
    arguments << AppFolder::libraryPath() << folder.appDir() << folder.downloadDir() << QStringLiteral("AB-12");
    if (mode.first() == QLatin1String("reload"))
        arguments << QStringLiteral("30");
    // Text mode: one answer a line whatever the platform ends lines with.
    process.start(QStringLiteral(ICONLIB_THREADHOST_PATH), arguments, QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(process.waitForFinished(120000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(output));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    // Each answer was drawn from the database, not left blank.
    const QStringList answers = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(answers.size() >= 10);
    for (const QString &answer : answers) {
        const QImage image(answer);
        QVERIFY2(!image.isNull(), qPrintable(answer));
        QVERIFY2(PixelCensus::of(image, qRgb(255, 255, 255)).opaque > 0, qPrintable(answer));
    }
}

QTEST_GUILESS_MAIN(ThreadHostTest)
#include "tst_threadhost.moc"
