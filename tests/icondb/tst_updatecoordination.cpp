// SPDX-License-Identifier: MIT
// The instance's side of the online update: starting the worker, taking finished downloads over
// during requests, and installing them at teardown. Feeds and databases are offered through
// file:// addresses, so no server is needed here.
#include "DownloadState.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconDbValidator.h"
#include "IconDbVersions.h"
#include "IconStyle.h"
#include "LogCapture.h"
#include "RefusedFeed.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"
#include "UpdateIconDb.h"
#include "WaitWithoutEvents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// What a test puts behind the feed address. Scene::offer() turns each value into a feed and a
// file, and the table rows compare on it to pick the warning they expect.
enum class Offer
{
    Nothing,
    Database,
    Html,
    Truncated,
    NoIconTables,
    NoAddress,
    OlderThanAnnounced
};

// The folders one test works in, all below a temporary directory. The databases and the feed have
// to be written before start(), because constructing the instance already starts the worker. Tests
// declare the Scene before the instance, so the instance is torn down while its folders still
// exist.
class Scene
{
public:
    // The initializers read root, so root has to stay declared ahead of the three paths. Members
    // are initialized in the order of declaration, not in the order of this list.
    Scene()
        : app(root.filePath(QStringLiteral("app"))),
          download(root.filePath(QStringLiteral("download"))),
          offered(root.filePath(QStringLiteral("offer")))
    {
        QDir().mkpath(app);
        QDir().mkpath(download);
        QDir().mkpath(offered);
    }

    // Puts the database into the application folder, where the instance finds the one it opens
    // when no newer one is in place. Returns false when the write fails, so callers wrap it in
    // QVERIFY.
    bool shipped(int version, int styleVersion)
    {
        return FixtureDb::write(app + QLatin1Char('/') + FixtureNames::shippedDb(),
                                FixtureDb::standard(version, styleVersion));
    }

    // Puts a database where an earlier update would have installed it. With shipped(5, 2) and
    // downloaded(6, 2), version 6 is the one in use and the one a broken download must not
    // replace.
    bool downloaded(int version, int styleVersion)
    {
        return FixtureDb::write(onlinePath(), FixtureDb::standard(version, styleVersion));
    }

    // Writes the feed and the offered file; returns the feed address.
    QString offer(Offer kind, int version, int styleVersion = 2)
    {
        // Leaves before anything is written: with the refused feed no version is ever announced,
        // so the version arguments have no effect.
        if (kind == Offer::Nothing)
            return kRefusedFeed;
        const QString file = offered + QLatin1Char('/') + FixtureNames::downloadedDb();
        IconDbContent content = FixtureDb::standard(version, styleVersion);
        int announced = version;
        switch (kind) {
        // The feed promises more than the file holds. Version 4 is announced as 7, so against a
        // shipped version 5 the feed looks newer and the download starts, while the file itself
        // turns out older.
        case Offer::OlderThanAnnounced:
            announced = version + 3;
            FixtureDb::write(file, content);
            break;
        case Offer::Database:
        case Offer::NoAddress:
            FixtureDb::write(file, content);
            break;
        case Offer::Html:
            FixtureDb::writeGarbage(file);
            break;
        // Cutting the file in half keeps the SQLite header and loses later pages. It therefore
        // fails as a malformed database image, a different reason than the one for the garbage of
        // Offer::Html.
        case Offer::Truncated: {
            FixtureDb::write(file, content);
            QFile truncated(file);
            truncated.resize(truncated.size() / 2);
            break;
        }
        // A valid SQLite file with versions but without the model and image tables. The flags have
        // to be cleared before the write, since the content decides which tables are created.
        case Offer::NoIconTables:
            content.withModelTable = false;
            content.withImageTable = false;
            FixtureDb::write(file, content);
            break;
        case Offer::Nothing:
            break;
        }
        // Offer::NoAddress still announces its version and still writes the database. It differs
        // from Offer::Database just in the address text the feed carries.
        const QString address = kind == Offer::NoAddress ? QStringLiteral("") : QUrl::fromLocalFile(file).toString();
        const QString feed = offered + QStringLiteral("/SoftwareReleaseS.xml");
        TestFiles::writeFile(feed, feedText(announced, styleVersion, address));
        return QUrl::fromLocalFile(feed).toString();
    }

    // Constructs the instance, which starts the worker at once, so probe.worker() can be used
    // directly afterwards. The application folder is passed with a trailing slash, the download
    // folder without one.
    std::unique_ptr<TalCServerIconDB> start(const QString &feed)
    {
        return std::make_unique<TalCServerIconDB>(app + QLatin1Char('/'), download, IconStyle::Light, feed, 0);
    }

    // The installed database, directly in the download folder. A finished download waits in the
    // staging folder below it until a request or the teardown moves it here.
    QString onlinePath() const { return download + QLatin1Char('/') + FixtureNames::downloadedDb(); }

    QTemporaryDir root;
    QString app;
    QString download;
    QString offered;
};

// Validates before reading, so one comparison with an expected version proves both that the file
// is a usable icon database and which one it is. A missing or broken file gives -1, which matches
// no version used here.
int fileVersion(const QString &path)
{
    QString reason;
    if (!IconDbValidator::isIconDatabase(path, &reason))
        return -1;
    return IconDbVersions::readFile(path).version;
}

}

// Lets QTest::addColumn and QFETCH carry an Offer through a QVariant. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Offer)

class UpdateCoordinationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workerRunsAnnouncesTheVersionsAndFinishes();
    void deletingTheWorkerTwiceOnlyLogs();
    void defaultIconRequest_data();
    void defaultIconRequest();
    void requestAfterWorkerWasDestroyed();
    void teardownInstallsCompleteStagedFile();
    void brokenFileIsNeverInstalled_data();
    void brokenFileIsNeverInstalled();
    void requestWhileTheWorkerDownloads();
    void requestDownloadIsBounded();

private:
    // Kept out of the slots section, since Qt Test would run a slot without parameters as a test,
    // and this is a helper for the two HTTP tests.
    QString offerOverHttp(TestUpdateHost &host, const TestUpdateHost::Answer &download);
};

void UpdateCoordinationTest::initTestCase()
{
    // Sends the standard paths to test locations, so that a run does not touch the cache or
    // settings of the user who starts it.
    QStandardPaths::setTestModeEnabled(true);
}

// The worker's thread starts it; it reads the feed, downloads and says so; its thread then ends and
// takes the worker with it, and the instance keeps the numbers the feed announced. A second check
// while the worker lives starts none.
void UpdateCoordinationTest::workerRunsAnnouncesTheVersionsAndFinishes()
{
    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    const QString feed = scene.offer(Offer::Database, 7, 3);
    LogCapture log(LogCapture::AllThreads);
    auto db = scene.start(feed);
    QSignalSpy finished(db.get(), &TalCServerIconDB::downloadNewDbFinished);
    TalCServerIconDBProbe probe(*db);
    QVERIFY(probe.worker() && probe.workerThread());
    QVERIFY(QDir(scene.download + QLatin1Char('/') + FixtureNames::staging()).exists());
    probe.checkNewDbUpdate();
    QVERIFY(log.contains(QStringLiteral("TalCServerIconDB::checkNewDbUpdate return")));

    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1 && !probe.worker() && !probe.workerThread(), 10000);
    QCOMPARE(probe.onlineDbVersion(), 7);
    QCOMPARE(probe.onlineDbStyleVersion(), 3);
    // Installed as soon as its transfer ended; nothing stays staged.
    QCOMPARE(fileVersion(scene.onlinePath()), 7);
    QVERIFY(!QFile::exists(probe.stagedFile()));
    QCOMPARE(finished.count(), 1);
}

void UpdateCoordinationTest::deletingTheWorkerTwiceOnlyLogs()
{
    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    auto db = scene.start(kRefusedFeed);
    TalCServerIconDBProbe probe(*db);
    // Waiting without events keeps the worker pointer valid inside the lambda. Were events
    // processed, the queued slot of the ended thread could destroy the worker between two checks.
    QVERIFY(waitWithoutEvents([&] { return probe.worker()->downloadState() == DownloadState::Idle; }));

    LogCapture log;
    probe.deleteUpdatIconDb();
    QVERIFY(!probe.worker());
    QVERIFY(!probe.workerThread());
    probe.deleteUpdatIconDb();
    // The second call finds neither worker nor thread and still writes its line. The capture
    // started after start(), so the two lines belong to the two calls above.
    QCOMPARE(log.count(QStringLiteral("TalCServerIconDB::deleteUpdatIconDb")), 2);
}

void UpdateCoordinationTest::defaultIconRequest_data()
{
    QTest::addColumn<Offer>("offer");
    QTest::addColumn<int>("offeredVersion");
    QTest::addColumn<int>("awaitState");  // worker state to wait for before the request
    QTest::addColumn<QString>("opened");  // "local" or "online" after the request
    QTest::addColumn<bool>("requested");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QStringList>("lines");  // the lines the request writes, each given by its start

    QTest::newRow("nothing announced yet")
            << Offer::Nothing << 0 << int(DownloadState::Idle) << "local" << false << true << QStringList{};
    QTest::newRow("newer database staged")
            << Offer::Database << 7 << int(DownloadState::Finished) << "online" << false << false
            << QStringList{"Online DB exist!", "query color: #ffffff", "localOnlineDbVersion: 7",
                           "localOnlineDbStyleVersion: 2"};
    // Older than the shipped database in use: not taken, so never installed and deleted again.
    QTest::newRow("older database staged") << Offer::OlderThanAnnounced << 4 << int(DownloadState::Finished) << "local"
                                           << false << false << QStringList{};
    QTest::newRow("staged page is not a database")
            << Offer::Html << 7 << int(DownloadState::Finished) << "local" << false << false << QStringList{};
    QTest::newRow("announced equal, no address")
            << Offer::NoAddress << 5 << int(DownloadState::Idle) << "local" << false << false << QStringList{};
    // Nothing to fetch: no request starts a download that can only fail to start, at every request.
    QTest::newRow("announced newer, no address")
            << Offer::NoAddress << 7 << int(DownloadState::Downloading) << "local" << false << false << QStringList{};
}

void UpdateCoordinationTest::defaultIconRequest()
{
    QFETCH(Offer, offer);
    QFETCH(int, offeredVersion);
    QFETCH(int, awaitState);
    QFETCH(QString, opened);
    QFETCH(bool, requested);
    QFETCH(bool, pending);
    QFETCH(QStringList, lines);

    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    // A transferred file is judged as its transfer ends, on the worker's thread.
    auto transferLog = std::make_unique<LogCapture>(LogCapture::AllThreads);
    auto db = scene.start(scene.offer(offer, offeredVersion));
    TalCServerIconDBProbe probe(*db);
    UpdateIconDb *worker = probe.worker();
    QVERIFY(waitWithoutEvents([&] {
        int version = 0;
        int style = 0;
        worker->getOnlineDbVersion(&version, &style);
        return int(worker->downloadState()) == awaitState && (offer == Offer::Nothing || version != 0);
    }));

    QTemporaryDir cache;
    db->useCacheFolder(cache.path());
    const QString folderBefore = db->pictureFolder().path();

    const QStringList transferWarnings = transferLog->warnings();
    transferLog.reset();
    LogCapture log;
    probe.checkDefaultIconUpdate();
    QStringList written = log.lines();
    written.removeAll(QStringLiteral("DownloadManager::startDownload"));
    QVERIFY2(written.size() == lines.size(), qPrintable(written.join(QLatin1Char('|'))));
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(written[i].startsWith(lines[i]), qPrintable(written[i]));
    QCOMPARE(probe.openFile(), opened == QLatin1String("local") ? probe.localDbPath() : probe.onlineDbPath());
    QCOMPARE(probe.downloadRequested(), requested);
    QCOMPARE(probe.defaultIconPending(), pending);
    // The pictures of a database taken into use go to a folder of their own.
    QCOMPARE(db->pictureFolder().path() != folderBefore, opened == QLatin1String("online"));
    if (offer == Offer::Html)
        QVERIFY(!transferWarnings.filter(QStringLiteral("downloaded database not taken: not an SQLite database:"))
                         .isEmpty());
    if (offer == Offer::OlderThanAnnounced)
        QVERIFY(!transferWarnings.filter(QStringLiteral("version 4 style 2 is older than the version 5 style 2 in use"))
                         .isEmpty());
    if (awaitState == int(DownloadState::Finished)) {
        QVERIFY(!QFile::exists(probe.stagedFile()));
        QCOMPARE(QFile::exists(scene.onlinePath()), opened == QLatin1String("online"));
    }
}

// A host thread that runs Qt events destroys the worker as soon as its download ends; the staged
// file is still taken into use at the next default-picture request, not only at the next start.
void UpdateCoordinationTest::requestAfterWorkerWasDestroyed()
{
    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    auto db = scene.start(scene.offer(Offer::Database, 7));
    TalCServerIconDBProbe probe(*db);
    // The instance's thread processes events: the finished thread's queued slot destroys the worker.
    QTRY_VERIFY_WITH_TIMEOUT(!probe.worker(), 10000);
    QCOMPARE(probe.onlineDbVersion(), 7);
    QCOMPARE(probe.openFile(), probe.localDbPath());

    probe.checkDefaultIconUpdate();
    QVERIFY(!probe.downloadRequested());
    QCOMPARE(probe.openFile(), probe.onlineDbPath());
    QCOMPARE(probe.queryDbVersion(), 7);
    QCOMPARE(fileVersion(scene.onlinePath()), 7);
    QVERIFY(!QFile::exists(probe.stagedFile()));
}

void UpdateCoordinationTest::teardownInstallsCompleteStagedFile()
{
    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    auto db = scene.start(scene.offer(Offer::Database, 7));
    TalCServerIconDBProbe probe(*db);
    // No events are processed, so the teardown meets a worker that has finished but still exists.
    // The previous test covers the teardown after the worker is gone.
    QVERIFY(waitWithoutEvents([&] { return probe.worker()->downloadState() == DownloadState::Finished; }));

    const QDir download(scene.download);
    QVERIFY(download.mkpath(QStringLiteral("sub")));
    // Names that a careless cleanup pattern would catch: an upper-case suffix, ".svg" in the
    // middle of a name, and a file in a subfolder.
    const QStringList hostFiles{QStringLiteral("a.svg"), QStringLiteral("B.SVG"), QStringLiteral("keep.txt"),
                                QStringLiteral("keep.svg.bak"), QStringLiteral("sub/c.svg")};
    for (const QString &name : hostFiles)
        QVERIFY(TestFiles::writeFile(download.filePath(name), "x"));

    LogCapture log;
    // Destroys the instance the probe refers to, so the probe must not be used from here on. The
    // checks read the disk and the log instead.
    db.reset();
    QCOMPARE(log.lines().constFirst(), QStringLiteral("TalCServerIconDB::~TalCServerIconDB"));
    QCOMPARE(fileVersion(scene.onlinePath()), 7);
    QVERIFY(!download.exists(FixtureNames::staging()));
    // The library writes no SVG file, so it removes none of the host's.
    for (const QString &name : hostFiles)
        QVERIFY2(download.exists(name), qPrintable(name));
}

void UpdateCoordinationTest::brokenFileIsNeverInstalled_data()
{
    QTest::addColumn<Offer>("offer");
    // The reason is the validator's: without it each file would still be rejected, later, as older.
    QTest::addColumn<QString>("reason");
    QTest::newRow("html page") << Offer::Html << "not taken: not an SQLite database: file is not a database";
    QTest::newRow("truncated database") << Offer::Truncated
                                        << "not taken: not an SQLite database: database disk image is malformed";
    QTest::newRow("database without icon tables") << Offer::NoIconTables << "not taken: icon tables missing";
}

void UpdateCoordinationTest::brokenFileIsNeverInstalled()
{
    QFETCH(Offer, offer);
    QFETCH(QString, reason);
    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    QVERIFY(scene.downloaded(6, 2));
    QFile working(scene.onlinePath());
    QVERIFY(working.open(QIODevice::ReadOnly));
    const QByteArray before = working.readAll();
    working.close();

    auto db = scene.start(scene.offer(offer, 7));
    TalCServerIconDBProbe probe(*db);
    LogCapture log(LogCapture::AllThreads);
    QVERIFY(waitWithoutEvents([&] { return probe.worker()->downloadState() == DownloadState::Finished; }));
    QVERIFY(!QFile::exists(probe.stagedFile()));
    db.reset();
    QVERIFY(working.open(QIODevice::ReadOnly));
    QCOMPARE(working.readAll(), before);
    QVERIFY(!QDir(scene.download + QLatin1Char('/') + FixtureNames::staging()).exists());
    QCOMPARE(log.warnings().filter(QStringLiteral("downloaded database not taken:")).size(), 1);
    QVERIFY2(log.hasWarning(reason), qPrintable(log.warnings().join('\n')));
}

// Announces version 7 style 2 with an address on the same host and answers that address with the
// given download. Returns the feed address for Scene::start(). The host has to be running already.
QString UpdateCoordinationTest::offerOverHttp(TestUpdateHost &host, const TestUpdateHost::Answer &download)
{
    host.setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), download);
    host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"),
                  TestUpdateHost::Answer::bytes(
                          feedText(7, 2, host.url(QStringLiteral("/db/") + FixtureNames::downloadedDb()))));
    return host.url(QStringLiteral("/SoftwareReleaseS.xml"));
}

void UpdateCoordinationTest::requestWhileTheWorkerDownloads()
{
    TestUpdateHost host;
    QVERIFY(host.start());
    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    TestUpdateHost::Answer stalled = TestUpdateHost::Answer::bytes(QByteArray(64 * 1024, 'x'));
    // The host sends 1024 of the 65536 bytes and then holds still, so the download can neither
    // finish nor fail on its own during the test.
    stalled.stallAfterBytes = 1024;
    auto db = scene.start(offerOverHttp(host, stalled));
    TalCServerIconDBProbe probe(*db);
    // Counts the requests for the database and leaves those for the feed out. The literal path has
    // to match the route offerOverHttp() builds from FixtureNames::downloadedDb().
    const auto downloadsServed = [&host] {
        int downloads = 0;
        for (const auto &request : host.requests())
            downloads += request.target == "/db/deviceicon_dl.db";
        return downloads;
    };
    // Both conditions are needed: the state can change before the request reaches the host, and
    // the final count of 1 means something only if the worker's own request is already in it.
    QVERIFY(waitWithoutEvents(
            [&] { return probe.worker()->downloadState() == DownloadState::Downloading && downloadsServed() == 1; }));

    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    probe.checkDefaultIconUpdate();
    // The stalled download would hold up a request that waited for it, so returning within a
    // second shows that it does not wait.
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(log.lines(),
             (QStringList{QStringLiteral("TalCServerIconDB::getIconPngPath updateIconDb->downloadOnlineDb()"),
                          QStringLiteral("UpdateIconDb::downloadOnlineDb")}));
    QVERIFY(probe.downloadRequested());
    // The request is marked as made, but the host has still seen just the worker's download: no
    // second one was started beside it.
    QCOMPARE(downloadsServed(), 1);
}

void UpdateCoordinationTest::requestDownloadIsBounded()
{
    TestUpdateHost host;
    QVERIFY(host.start());
    Scene scene;
    QVERIFY(scene.shipped(5, 2));
    QVERIFY(scene.downloaded(6, 2));
    // The worker's own download fails, so the offer stays to be fetched by a request.
    auto db = scene.start(offerOverHttp(host, TestUpdateHost::Answer::bytes({}, 404)));
    TalCServerIconDBProbe probe(*db);
    QVERIFY(waitWithoutEvents([&] {
        return probe.worker()->downloadState() == DownloadState::Finished && !probe.worker()->isDownloadWaiting();
    }));

    // The feed announced 7 over the 6 in play: the request downloads again, and it stalls.
    TestUpdateHost::Answer stalled = TestUpdateHost::Answer::bytes(QByteArray(64 * 1024, 'x'));
    stalled.stallAfterBytes = 1024;
    host.setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), stalled);
    probe.setRequestDownloadLimit(300);
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    probe.checkDefaultIconUpdate();
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= 250 && elapsed < 3000, qPrintable(QString::number(elapsed)));
    QVERIFY(log.contains(QStringLiteral("UpdateIconDb::downloadOnlineDb time limit reached")));
    QVERIFY(!QFile::exists(probe.stagingFile()));
    QCOMPARE(probe.openFile(), probe.onlineDbPath());
    // The download's event loop ran on the instance's thread, where the ended worker thread's
    // request to destroy the worker arrives; it is carried out, not deadlocked on.
    QTRY_VERIFY_WITH_TIMEOUT(!probe.worker(), 5000);
}

QTEST_GUILESS_MAIN(UpdateCoordinationTest)
#include "tst_updatecoordination.moc"
