// SPDX-License-Identifier: MIT
// The staging folder: the download gets a name of the library's own, claimed for the instance's
// life, so no host file is touched and two instances (also in two processes) never share one; a
// crashed process's leftovers go at the next start; the folder goes only when the library made it
// and left it empty.
#include "FixtureNames.h"
#include "PlantedFiles.h"
#include "StagingFolder.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {
const char *const kHoldArgument = "--hold-staging";

QStringList libraryFiles(const QString &path)
{
    QStringList names;
    for (const QString &name : QDir(path).entryList(QDir::Files | QDir::Hidden)) {
        if (StagingFolder::isLibraryName(name))
            names << name;
    }
    return names;
}

// The child: claims a name in the folder, writes the staged file and SQLite's journal, says so
// and waits to be killed.
int holdStaging(const QString &path)
{
    StagingFolder folder(path);
    if (!folder.prepare() || !TestFiles::writeFile(folder.stagedFile(), "partial")
        || !TestFiles::writeFile(folder.stagedFile() + QStringLiteral("-journal"), "journal"))
        return 1;
    std::printf("%s\n", qPrintable(folder.stagedFile()));
    std::fflush(stdout);
    std::getchar();
    return 0;
}
}

class StagingFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void clearRemovesOnlyTheLibrarysFiles_data();
    void clearRemovesOnlyTheLibrarysFiles();
    void unpreparedFolderIsLeftAlone();
    void anotherProcessKeepsItsDownloadUntilItCrashes();
    void twoInstancesNeverShareAName();

private:
    // Starts a child that holds a staged download in path; returns its staged file.
    QString startHolder(QProcess *child, const QString &path);
};

void StagingFolderTest::clearRemovesOnlyTheLibrarysFiles_data()
{
    QTest::addColumn<bool>("hostsFolder");       // tmp/ existed before prepare()
    QTest::addColumn<QStringList>("before");     // the host's files in it then
    QTest::addColumn<QStringList>("meanwhile");  // the host's files added while the update ran
    QTest::addColumn<bool>("folderStays");

    // Host files named like the download (of any address) and like SQLite's files stay too.
    const QStringList named{FixtureNames::downloadedDb(), FixtureNames::downloadedDb() + QStringLiteral("-wal"),
                            QStringLiteral("icons-v7.db"), QStringLiteral("iconlib-host.db")};
    QTest::newRow("made by the library") << false << QStringList() << QStringList() << false;
    QTest::newRow("made, host files added meanwhile") << false << QStringList() << named << true;
    QTest::newRow("the host's folder") << true << QStringList{"host.txt", "notes/keep.txt", "a.svg"} + named
                                       << QStringList() << true;
    QTest::newRow("the host's empty folder") << true << QStringList() << QStringList() << true;
}

void StagingFolderTest::clearRemovesOnlyTheLibrarysFiles()
{
    QFETCH(bool, hostsFolder);
    QFETCH(QStringList, before);
    QFETCH(QStringList, meanwhile);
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
    QVERIFY(StagingFolder::isLibraryName(QFileInfo(folder.stagedFile()).fileName()));
    QVERIFY(!QFileInfo::exists(folder.stagedFile()));
    for (const QString &file : meanwhile)
        QVERIFY(hostFiles.plant({path + file}));
    // The download and what SQLite may write beside it when the file is checked.
    for (const QString &suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QVERIFY(TestFiles::writeFile(folder.stagedFile() + suffix, "library"));

    folder.clear();
    QCOMPARE(hostFiles.damaged(), QStringList());
    QCOMPARE(libraryFiles(path), QStringList());
    QCOMPARE(QDir(path).exists(), folderStays);
}

void StagingFolderTest::unpreparedFolderIsLeftAlone()
{
    QTemporaryDir download;
    const QString path = download.filePath(FixtureNames::staging()) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(path));
    QVERIFY(TestFiles::writeFile(path + FixtureNames::downloadedDb(), "the host's"));
    StagingFolder(path).clear();
    QCOMPARE(TestFiles::readFile(path + FixtureNames::downloadedDb()), QByteArray("the host's"));
    // Never the current folder, nor a folder made below a missing one.
    QVERIFY(!StagingFolder().prepare());
    QVERIFY(!StagingFolder(FixtureNames::staging() + QLatin1Char('/')).prepare());
    QVERIFY(!StagingFolder(download.filePath(QStringLiteral("missing/") + FixtureNames::staging() + QLatin1Char('/')))
                     .prepare());
    QVERIFY(!QDir(download.filePath(QStringLiteral("missing"))).exists());
}

QString StagingFolderTest::startHolder(QProcess *child, const QString &path)
{
    child->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kHoldArgument), path});
    if (!child->waitForStarted(10000))
        return QString();
    while (!child->canReadLine() && child->waitForReadyRead(10000)) { }
    return QString::fromLocal8Bit(child->readLine()).trimmed();
}

void StagingFolderTest::anotherProcessKeepsItsDownloadUntilItCrashes()
{
    QTemporaryDir download;
    const QString path = download.filePath(FixtureNames::staging()) + QLatin1Char('/');
    QProcess child;
    const QString held = startHolder(&child, path);
    QVERIFY2(QFileInfo::exists(held), qPrintable(child.readAllStandardError()));

    StagingFolder running(path);
    QVERIFY(running.prepare());
    QCOMPARE(TestFiles::readFile(held), QByteArray("partial"));
    QVERIFY(running.stagedFile() != held);
    running.clear();
    QCOMPARE(TestFiles::readFile(held), QByteArray("partial"));

    child.kill();
    QVERIFY(child.waitForFinished(10000));
    StagingFolder next(path);
    QVERIFY(next.prepare());
    QVERIFY(!QFileInfo::exists(held));
    QCOMPARE(libraryFiles(path), QStringList{QFileInfo(next.stagedFile()).completeBaseName() + ".lock"});
    next.clear();
    QCOMPARE(libraryFiles(path), QStringList());
}

void StagingFolderTest::twoInstancesNeverShareAName()
{
    QTemporaryDir download;
    const QString path = download.filePath(FixtureNames::staging()) + QLatin1Char('/');
    StagingFolder first(path);
    StagingFolder second(path);
    QVERIFY(first.prepare());
    QVERIFY(TestFiles::writeFile(first.stagedFile(), "first"));
    QVERIFY(second.prepare());
    QVERIFY(second.stagedFile() != first.stagedFile());
    QCOMPARE(TestFiles::readFile(first.stagedFile()), QByteArray("first"));
    // The first made the folder; it stays while the second's claim is in it.
    first.clear();
    QVERIFY(QDir(path).exists());
    QVERIFY(QFileInfo(second.stagedFile()).absoluteDir().exists());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kHoldArgument) == 0)
        return holdStaging(QString::fromLocal8Bit(argv[2]));
    StagingFolderTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_stagingfolder.moc"
