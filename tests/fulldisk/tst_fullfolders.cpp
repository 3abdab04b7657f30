// SPDX-License-Identifier: MIT
// Full download and output folders, each a small file system: a downloaded database that does not
// fit never replaces the working one, and icondb build keeps its old output.
#include "DownloadState.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "FullDiskTestMain.h"
#include "IconStyle.h"
#include "LogCapture.h"
#include "RefusedFeed.h"
#include "SmallFileSystem.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "UpdateIconDb.h"
#include "WaitWithoutEvents.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// A database of that version whose default icon carries padding bytes, to set the file's size.
IconDbContent paddedDb(int version, int padding)
{
    IconDbContent content = FixtureDb::standard(version, 2);
    content.icons[0].second.append("<!--" + QByteArray(padding, 'p') + "-->");
    return content;
}

// Runs icondb build on a one-model list in folder, with the padded default icon, into output.
ToolRun runBuild(const QString &folder, const QString &output, int padding)
{
    const QDir in(folder);
    in.mkdir(QStringLiteral("icons"));
    TestFiles::writeFile(in.filePath(QStringLiteral("models.tsv")),
                         (QStringLiteral("default\t") + FixtureNames::defaultIcon() + QLatin1Char('\n')).toUtf8());
    TestFiles::writeFile(in.filePath(QStringLiteral("icons/") + FixtureNames::defaultIcon() + QStringLiteral(".svg")),
                         paddedDb(0, padding).icons[0].second);
    return ToolRun::run(QStringLiteral(ICONDB_TOOL),
                        {QStringLiteral("build"), output, QStringLiteral("--models"),
                         in.filePath(QStringLiteral("models.tsv")), QStringLiteral("--icons"),
                         in.filePath(QStringLiteral("icons")), QStringLiteral("--version"),
                         QString::number(padding + 1), QStringLiteral("--style-version"), QStringLiteral("1")});
}

// Rewrites a database with pages of 1 KiB, so that a whole icon database can be a few KiB.
bool useSmallPages(const QString &path)
{
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("repage"));
        db.setDatabaseName(path);
        done = db.open();
        QSqlQuery query(db);
        done = done && query.exec(QStringLiteral("PRAGMA page_size = 1024")) && query.exec(QStringLiteral("VACUUM"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("repage"));
    return done;
}

}

class FullFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fullDownloadFolderKeepsTheWorkingDatabase_data();
    void fullDownloadFolderKeepsTheWorkingDatabase();
    void buildIntoFullFolder_data();
    void buildIntoFullFolder();
};

void FullFoldersTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void FullFoldersTest::fullDownloadFolderKeepsTheWorkingDatabase_data()
{
    QTest::addColumn<int>("padding");  // of the offered database's default icon
    QTest::newRow("smaller than a write buffer") << 0;
    QTest::newRow("a copy chunk and a short tail") << 256 * 1024;
}

void FullFoldersTest::fullDownloadFolderKeepsTheWorkingDatabase()
{
    QFETCH(int, padding);
    SmallFileSystem downloadFs(1024 * 1024);
    SKIP_WITHOUT_SMALL_FILE_SYSTEM(downloadFs)
    QTemporaryDir root;
    const QString app = root.filePath(QStringLiteral("app"));
    const QString offered = root.filePath(QStringLiteral("offer/") + FixtureNames::downloadedDb());
    const QString feed = root.filePath(QStringLiteral("offer/SoftwareReleaseS.xml"));
    const QString working = downloadFs.path() + QLatin1Char('/') + FixtureNames::downloadedDb();
    QVERIFY(QDir().mkpath(app) && QDir().mkpath(root.filePath(QStringLiteral("offer"))));
    QVERIFY(FixtureDb::write(app + QLatin1Char('/') + FixtureNames::shippedDb(), FixtureDb::standard(5, 2)));
    QVERIFY(FixtureDb::write(working, FixtureDb::standard(6, 2)));
    QVERIFY(FixtureDb::write(offered, paddedDb(7, padding)) && useSmallPages(offered));
    // Old copies lost a tail smaller than their write buffer (16 KiB) without notice.
    QVERIFY(QFileInfo(offered).size() % (256 * 1024) < 16 * 1024);
    QVERIFY(TestFiles::writeFile(feed, feedText(7, 2, QUrl::fromLocalFile(offered).toString())));
    const QByteArray before = TestFiles::readFile(working);
    // Room for the download and the three claims the update takes meanwhile (a page each), but less
    // than its installation needs: none for the small file, most of it for the large one.
    const qint64 page = 4096;
    const qint64 size = QFileInfo(offered).size();
    QVERIFY(downloadFs.fill(QStringLiteral("filler"),
                            (size + page - 1) / page * page + 3 * page + qMax<qint64>(0, size - 8192)));

    LogCapture log(LogCapture::AllThreads);
    auto db = std::make_unique<TalCServerIconDB>(app + QLatin1Char('/'), downloadFs.path(), IconStyle::Light,
                                                 QUrl::fromLocalFile(feed).toString(), 0);
    TalCServerIconDBProbe probe(*db);
    QVERIFY(waitWithoutEvents([&] { return probe.worker()->downloadState() == DownloadState::Finished; }));
    QVERIFY2(log.warnings().filter(QStringLiteral("database download")).isEmpty(),
             qPrintable(log.warnings().join('\n')));
    db.reset();
    QCOMPARE(TestFiles::readFile(working), before);
    QVERIFY(log.hasWarning(QStringLiteral("downloaded icon database not installed:")));
    QCOMPARE(QDir(downloadFs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             QStringList({FixtureNames::downloadedDb(), QStringLiteral("filler")}));

    // The next start keeps and opens the working database.
    TalCServerIconDB next(app + QLatin1Char('/'), downloadFs.path(), IconStyle::Light, kRefusedFeed, 0);
    TalCServerIconDBProbe nextProbe(next);
    QVERIFY(nextProbe.onlineDbExists());
    QCOMPARE(nextProbe.localOnlineDbVersion(), 6);
    QCOMPARE(nextProbe.openFile(), working);
}

void FullFoldersTest::buildIntoFullFolder_data()
{
    QTest::addColumn<bool>("roomForNewOutput");  // beside the old one
    QTest::newRow("full folder") << false;
    QTest::newRow("room for the new database") << true;
}

void FullFoldersTest::buildIntoFullFolder()
{
    QFETCH(bool, roomForNewOutput);
    SmallFileSystem outputFs(512 * 1024);
    SKIP_WITHOUT_SMALL_FILE_SYSTEM(outputFs)
    QTemporaryDir input;
    const QString output = outputFs.path() + QStringLiteral("/out.db");
    QCOMPARE(runBuild(input.path(), output, 0).exitCode, 0);
    const QByteArray before = TestFiles::readFile(output);
    const QString sized = input.filePath(QStringLiteral("sized.db"));
    QCOMPARE(runBuild(input.path(), sized, 100 * 1024).exitCode, 0);
    QVERIFY(outputFs.fill(QStringLiteral("filler"), roomForNewOutput ? QFileInfo(sized).size() + 8192 : 0));

    const ToolRun run = runBuild(input.path(), output, 100 * 1024);

    if (roomForNewOutput) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(TestFiles::readFile(output), TestFiles::readFile(sized));
    } else {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("cannot write %1: ").arg(output)), qPrintable(run.errors));
        QCOMPARE(TestFiles::readFile(output), before);
    }
    QCOMPARE(QDir(outputFs.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("filler"), QStringLiteral("out.db")}));
}

FULL_DISK_TEST_MAIN(FullFoldersTest, true)
#include "tst_fullfolders.moc"
