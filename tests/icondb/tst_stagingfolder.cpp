// SPDX-License-Identifier: MIT
// What the staging folder's clean-up removes: only the library's own download and SQLite's files
// beside it, and the folder only when the library made it and left it empty.
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "PlantedFiles.h"
#include "StagingFolder.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class StagingFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void clearRemovesOnlyTheLibrarysFiles_data();
    void clearRemovesOnlyTheLibrarysFiles();
    void unpreparedFolderIsLeftAlone();
};

void StagingFolderTest::clearRemovesOnlyTheLibrarysFiles_data()
{
    QTest::addColumn<bool>("hostsFolder");       // tmp/ existed before prepare()
    QTest::addColumn<QStringList>("before");     // the host's files in it then
    QTest::addColumn<QStringList>("meanwhile");  // the host's files added while the update ran
    QTest::addColumn<QString>("staged");         // the download's name
    QTest::addColumn<bool>("folderStays");

    QTest::newRow("made by the library") << false << QStringList() << QStringList() << FixtureNames::downloadedDb()
                                         << false;
    QTest::newRow("made, another download name") << false << QStringList() << QStringList() << "icons-v7.db" << false;
    QTest::newRow("made, host file added meanwhile")
            << false << QStringList() << QStringList{"host.txt"} << FixtureNames::downloadedDb() << true;
    QTest::newRow("the host's folder") << true << QStringList{"host.txt", "notes/keep.txt", "a.svg"} << QStringList()
                                       << FixtureNames::downloadedDb() << true;
    QTest::newRow("the host's empty folder")
            << true << QStringList() << QStringList() << FixtureNames::downloadedDb() << true;
    QTest::newRow("a host file named like SQLite's")
            << true << QStringList{FixtureNames::downloadedDb() + QStringLiteral("-wal")} << QStringList()
            << FixtureNames::downloadedDb() << true;
}

void StagingFolderTest::clearRemovesOnlyTheLibrarysFiles()
{
    QFETCH(bool, hostsFolder);
    QFETCH(QStringList, before);
    QFETCH(QStringList, meanwhile);
    QFETCH(QString, staged);
    QFETCH(bool, folderStays);
    QTemporaryDir download;
    const QString path = download.filePath(FixtureNames::staging()) + QLatin1Char('/');
    if (hostsFolder)
        QVERIFY(QDir().mkpath(path));
    PlantedFiles hostFiles;
    for (const QString &file : before)
        QVERIFY(hostFiles.plant({path + file}));

    StagingFolder folder(path);
    QVERIFY(folder.prepare());
    for (const QString &file : meanwhile)
        QVERIFY(hostFiles.plant({path + file}));
    // The download and what SQLite may write beside it when the file is checked.
    const QString library = path + staged;
    QStringList written;
    for (const QString &suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!before.contains(staged + suffix))
            written << library + suffix;
    }
    for (const QString &file : written)
        QVERIFY(TestFiles::writeFile(file, "library"));

    folder.clear(library);
    QCOMPARE(hostFiles.damaged(), QStringList());
    for (const QString &file : written)
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    QCOMPARE(QDir(path).exists(), folderStays);
}

void StagingFolderTest::unpreparedFolderIsLeftAlone()
{
    QTemporaryDir download;
    const QString path = download.filePath(FixtureNames::staging()) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(path));
    QVERIFY(TestFiles::writeFile(path + FixtureNames::downloadedDb(), "the host's"));
    StagingFolder(path).clear(path + FixtureNames::downloadedDb());
    QCOMPARE(TestFiles::readFile(path + FixtureNames::downloadedDb()), QByteArray("the host's"));
    // Never the current folder, nor a folder made below a missing one.
    QVERIFY(!StagingFolder().prepare());
    QVERIFY(!StagingFolder(FixtureNames::staging() + QLatin1Char('/')).prepare());
    QVERIFY(!StagingFolder(download.filePath(QStringLiteral("missing/") + FixtureNames::staging() + QLatin1Char('/')))
                     .prepare());
    QVERIFY(!QDir(download.filePath(QStringLiteral("missing"))).exists());
}

QTEST_GUILESS_MAIN(StagingFolderTest)
#include "tst_stagingfolder.moc"
