// SPDX-License-Identifier: MIT
// The update over three starts of a host against the local test update host: which database is in
// use at the end, how often the offered file was transferred (at most once per offer, also from a
// server that sends no validators), that the host's own files in the download folder stay as they
// were, and the one warning a publisher's mistake earns.
#include "AppFolder.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconDbVersions.h"
#include "IconStyle.h"
#include "LogCapture.h"
#include "PlantedFiles.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"
#include "UpdateIconDb.h"
#include "WaitWithoutEvents.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>

#include <memory>

namespace {
const char *const kHoldArgument = "--hold-database";
const int kStarts = 3;
const IconDbVersions kNone{-1, -1};
const QString kFeedPath = QStringLiteral("/SoftwareReleaseS.xml");
const QString kDbPath = QStringLiteral("/db/") + FixtureNames::downloadedDb();
const QString kQuietFeedPath = QStringLiteral("/quiet.xml");
const char *const kStartArgument = "--start";

QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray withSha256(const QByteArray &feed, const QByteArray &digest)
{
    return QByteArray(feed).replace("</software>", "<sha256>" + digest + "</sha256></software>");
}

TestUpdateHost::Answer withEtag(TestUpdateHost::Answer answer, const QByteArray &tag)
{
    answer.etag = '"' + tag + '"';
    return answer;
}

QByteArray databaseOf(const IconDbVersions &versions)
{
    return FixtureDb::databaseBytes(FixtureDb::standard(versions.version, versions.styleVersion));
}

// A valid SQLite file, as another program might keep, without the icon tables.
QByteArray sqliteWithoutIconTables()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.db"));
    {
        // The inner block ends the lives of db and query before removeDatabase(), which Qt
        // requires: a connection still referenced there brings a warning and leaves its queries
        // invalid.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (!db.open() || !query.exec(QStringLiteral("CREATE TABLE notes (line TEXT)")))
            return QByteArray();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    // Read after the connection is closed and removed, so the bytes are those of the finished
    // file.
    return TestFiles::readFile(path);
}

// The child: keeps the database open through SQLite, as another host process does, until its
// standard input ends.
int holdDatabase(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("held"));
    db.setDatabaseName(path);
    QSqlQuery query(db);
    // SQLite reads a file only when a statement needs it, so opening alone would prove little. The
    // query has to find the model table; otherwise the child ends with 1 and never prints its
    // ready line.
    if (!db.open() || !query.exec(QStringLiteral("SELECT count(*) FROM ") + FixtureNames::modelTable()))
        return 1;
    std::printf("held\n");
    // Standard output is a pipe here and therefore buffered. Without the flush the parent would
    // wait in vain for the line while this process waits for its input.
    std::fflush(stdout);
    // Returns at end of input, which the parent brings about by closing its write channel. Until
    // then db and query stay alive and keep the file open.
    std::getchar();
    return 0;
}
}

// Lets the type be used in addColumn() and QFETCH. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(IconDbVersions)

class UpdateOverStartsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void versions_data();
    void versions();
    void feedMistakes_data();
    void feedMistakes();
    void hostFilesInTheStagingFolder_data();
    void hostFilesInTheStagingFolder();
    void twoInstancesShareADownloadFolder();
    void downloadedDatabaseHeldByAnotherProcess();
    void foreignFileUnderTheNextName_data();
    void foreignFileUnderTheNextName();
    void foreignFileUnderTheNextNameWhileAnInstanceRuns();
    void ownFileUnderTheNextName_data();
    void ownFileUnderTheNextName();
    void conditionalRequests_data();
    void conditionalRequests();
    void refusedOffersAreNotFetchedAgain_data();
    void refusedOffersAreNotFetchedAgain();
    void recordRules_data();
    void recordRules();
    void retryAfter_data();
    void retryAfter();
    void settledOfferWritesNothing();
    void twoProcessesStartTogether();
    void checkFindsTheOfferTransferredMeanwhile();
    void stalledTransferEnds_data();
    void stalledTransferEnds();
    void longLivedInstanceGetsTheUpdate();

private:
    // One start of the host: the instance lives until its update check is over.
    void start(const AppFolder &folder);
    int transfers() const;
    // The feed offers a database of these numbers, announced as they are; returns its bytes.
    QByteArray offer(const IconDbVersions &versions);
    // The numbers of the database an instance opens now.
    IconDbVersions inUse(const AppFolder &folder);
    // The requests for path, and how many of them were conditional.
    int requestsFor(const QString &path) const;
    int conditionalRequestsFor(const QString &path) const;

    // One server for the whole run. Tests change its routes between starts, and init() clears what
    // they leave behind.
    TestUpdateHost m_host;
};

void UpdateOverStartsTest::initTestCase()
{
    // Sends Qt's standard writable locations to test folders, so that the run does not touch the
    // user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_host.start());
    // Version 0 style 0 is below every database used here, so this feed gives an instance nothing
    // to fetch.
    m_host.setRoute(kQuietFeedPath, TestUpdateHost::Answer::bytes(feedText(0, 0, QString())));
}

void UpdateOverStartsTest::init()
{
    // A test that sets only some routes must not be served the database or feed of the row before
    // it.
    m_host.removeRoute(kFeedPath);
    m_host.removeRoute(kDbPath);
    m_host.clearRequests();
}

void UpdateOverStartsTest::start(const AppFolder &folder)
{
    // The instance is destroyed when this function returns, and teardown is when a finished
    // download gets installed. Callers can therefore look at the download folder right after
    // start(). The probe is declared later and so goes first, while the instance it refers to
    // still exists.
    auto db = std::make_unique<TalCServerIconDB>(folder.appDir(), folder.downloadDir(), IconStyle::Light,
                                                 m_host.url(kFeedPath), 0);
    TalCServerIconDBProbe probe(*db);
    // Without a worker there is no check to wait for and the start ends at once. A failed QVERIFY
    // returns from this helper only: the calling test goes on, though it is recorded as failed.
    if (probe.worker())
        QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));
}

int UpdateOverStartsTest::transfers() const
{
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto &request : m_host.requests())
        count += request.target == kDbPath.toUtf8();
    return count;
}

// For tests where the announcement is true. Those that need the feed and the file to disagree set
// the two routes themselves. Both routes stay in force for later starts until init() or another
// setRoute().
QByteArray UpdateOverStartsTest::offer(const IconDbVersions &versions)
{
    const QByteArray offered = databaseOf(versions);
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(offered));
    m_host.setRoute(
            kFeedPath,
            TestUpdateHost::Answer::bytes(feedText(versions.version, versions.styleVersion, m_host.url(kDbPath))));
    return offered;
}

// Asked with a feed that offers nothing, so that this start neither downloads nor warns.
IconDbVersions UpdateOverStartsTest::inUse(const AppFolder &folder)
{
    // This is a full instance on the same folders, not a mere look at the files: it can log
    // warnings and act on the download folder as any start does. Tests that count warnings include
    // it in their count.
    TalCServerIconDB db(folder.appDir(), folder.downloadDir(), IconStyle::Light, m_host.url(kQuietFeedPath), 0);
    TalCServerIconDBProbe probe(db);
    // Read while the instance is alive, from the very file it has open, so the answer is the
    // library's choice and not one worked out again by the test.
    const IconDbVersions versions = IconDbVersions::readFile(probe.openFile());
    if (probe.worker())
        waitWithoutEvents([&] { return probe.worker()->isCheckDone(); });
    return versions;
}

void UpdateOverStartsTest::versions_data()
{
    // The order here is the order of the values in each row below: three databases or
    // announcements, the real content of the offer, then the three expected results.
    QTest::addColumn<IconDbVersions>("shipped");
    QTest::addColumn<IconDbVersions>("downloaded");  // kNone: no downloaded file
    QTest::addColumn<IconDbVersions>("announced");
    QTest::addColumn<IconDbVersions>("holds");  // what the offered file holds
    QTest::addColumn<IconDbVersions>("used");   // in use after the starts
    QTest::addColumn<int>("transferred");
    QTest::addColumn<QString>("warning");  // the one warning of all starts; empty: none

    const IconDbVersions v52{5, 2};
    QTest::newRow("newer version") << v52 << kNone << IconDbVersions{6, 2} << IconDbVersions{6, 2}
                                   << IconDbVersions{6, 2} << 1 << QString();
    // The version decides first and the style only breaks a tie: 6.1 beats 5.2 although its style
    // is lower.
    QTest::newRow("newer version, lower style")
            << v52 << kNone << IconDbVersions{6, 1} << IconDbVersions{6, 1} << IconDbVersions{6, 1} << 1 << QString();
    QTest::newRow("newer style only") << v52 << kNone << IconDbVersions{5, 3} << IconDbVersions{5, 3}
                                      << IconDbVersions{5, 3} << 1 << QString();
    QTest::newRow("newer style only over a download") << v52 << IconDbVersions{6, 2} << IconDbVersions{6, 3}
                                                      << IconDbVersions{6, 3} << IconDbVersions{6, 3} << 1 << QString();
    // The counterpart: 4.9 loses to 5.2 despite the higher style, so the file is not even
    // requested.
    QTest::newRow("lower version, higher style")
            << v52 << kNone << IconDbVersions{4, 9} << IconDbVersions{4, 9} << v52 << 0 << QString();
    QTest::newRow("same as shipped") << v52 << kNone << v52 << v52 << v52 << 0 << QString();
    QTest::newRow("same as downloaded") << v52 << IconDbVersions{6, 2} << IconDbVersions{6, 2} << IconDbVersions{6, 2}
                                        << IconDbVersions{6, 2} << 0 << QString();
    // The offer has to be measured against the best local database. Measured against the download
    // alone, 5.2 would beat 5.1 and be fetched although the shipped file already is 5.2.
    QTest::newRow("stale download, offer equal to shipped")
            << v52 << IconDbVersions{5, 1} << v52 << v52 << v52 << 0 << QString();
    // After the first start 6.2 is in use while the feed still says 7.2, so comparing numbers
    // alone would fetch the file again at each start. The expected single transfer shows that an
    // offer already taken is remembered.
    QTest::newRow("file older than announced, newer than in use")
            << v52 << kNone << IconDbVersions{7, 2} << IconDbVersions{6, 2} << IconDbVersions{6, 2} << 1
            << "the feed announces version 7 style 2, the file holds version 6 style 2";
    // Here the fetched file is worse than the 6.2 in use, so it must not be installed, and still
    // must not be fetched again at the second and third start.
    QTest::newRow("file older than announced and than in use")
            << v52 << IconDbVersions{6, 2} << IconDbVersions{7, 2} << IconDbVersions{5, 2} << IconDbVersions{6, 2} << 1
            << "the feed announces version 7 style 2, the file holds version 5 style 2";
}

void UpdateOverStartsTest::versions()
{
    QFETCH(IconDbVersions, shipped);
    QFETCH(IconDbVersions, downloaded);
    QFETCH(IconDbVersions, announced);
    QFETCH(IconDbVersions, holds);
    QFETCH(IconDbVersions, used);
    QFETCH(int, transferred);
    QFETCH(QString, warning);

    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(TestFiles::writeFile(folder.shippedDbPath(), databaseOf(shipped)));
    if (downloaded != kNone)
        QVERIFY(TestFiles::writeFile(folder.downloadedDbPath(), databaseOf(downloaded)));
    // Announcement and content are set separately, unlike in offer(), because some rows make them
    // differ.
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(databaseOf(holds)));
    m_host.setRoute(
            kFeedPath,
            TestUpdateHost::Answer::bytes(feedText(announced.version, announced.styleVersion, m_host.url(kDbPath))));

    // Created before the first start, so the warnings checked below cover all starts and the
    // inUse() call.
    LogCapture log(LogCapture::AllThreads);
    for (int i = 0; i < kStarts; ++i)
        start(folder);
    QCOMPARE(transfers(), transferred);
    // Compared as text, so that a failure prints both version pairs.
    QCOMPARE(inUse(folder).describe(), used.describe());
    if (warning.isEmpty()) {
        QCOMPARE(log.warnings(), QStringList());
    } else {
        // The exact count matters as much as the wording: a warning repeated at each start would
        // give 3.
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.hasWarning(warning), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    }
}

void UpdateOverStartsTest::feedMistakes_data()
{
    QTest::addColumn<QByteArray>("feed");  // %1 stands for the database address
    QTest::addColumn<int>("transferred");
    QTest::addColumn<QString>("warning");  // written once per start; empty: none

    const QByteArray entry = "<software><version>6</version><styleVersion>2</styleVersion>"
                             "<downloadURL>%1</downloadURL></software>";
    const QByteArray feed = "<releases><applicationName>com.torvik.deviceicon</applicationName><platform>" + entry
            + "</platform></releases>";
    QTest::newRow("another product's entry")
            << QByteArray(feed).replace("com.torvik.deviceicon", "com.torvik.nasmanager") << 0
            << "the release feed has no entry for com.torvik.deviceicon (it names only com.torvik.nasmanager)";
    QTest::newRow("versions after downloadURL")
            << QByteArray("<releases><applicationName>com.torvik.deviceicon</applicationName><platform><software>"
                          "<downloadURL>%1</downloadURL><version>6</version><styleVersion>2</styleVersion>"
                          "</software></platform></releases>")
            << 1 << QString();
    QTest::newRow("version misspelt") << QByteArray(feed).replace("<version>6</version>", "<verison>6</verison>") << 0
                                      << "has no <version> element (it has <verison>); nothing is downloaded";
    QTest::newRow("element error after downloadURL")
            << QByteArray(feed).replace("<styleVersion>2</styleVersion><downloadURL>%1</downloadURL>",
                                        "<downloadURL>%1</downloadURL><styleVersion><b>2</b></styleVersion>")
            << 0 << "release feed not understood: Expected character data.";
}

void UpdateOverStartsTest::feedMistakes()
{
    QFETCH(QByteArray, feed);
    QFETCH(int, transferred);
    QFETCH(QString, warning);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(databaseOf({6, 2})));
    // arg() puts the server's address in place of %1, as it is known only at run time.
    m_host.setRoute(kFeedPath,
                    TestUpdateHost::Answer::bytes(QString::fromUtf8(feed).arg(m_host.url(kDbPath)).toUtf8()));

    LogCapture log(LogCapture::AllThreads);
    for (int i = 0; i < kStarts; ++i)
        start(folder);
    QCOMPARE(transfers(), transferred);
    // The offered file is always 6.2 and the shipped one 5.2, so the version alone tells whether
    // the download came into use.
    QCOMPARE(inUse(folder).version, transferred ? 6 : 5);
    // Unlike the mistake in versions(), a bad feed is reported at each start, giving 3 warnings.
    // The quiet feed asked by inUse() adds none.
    QCOMPARE(log.warnings().size(), warning.isEmpty() ? 0 : kStarts);
    for (const QString &written : log.warnings())
        QVERIFY2(written.contains(warning), qPrintable(written));
}

void UpdateOverStartsTest::hostFilesInTheStagingFolder_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("linked");  // the host's file under the offered name is a link to another file
    QTest::newRow("download succeeds") << 200 << false;
    QTest::newRow("download fails") << 404 << false;
    QTest::newRow("host's link under the offered name") << 200 << true;
}

void UpdateOverStartsTest::hostFilesInTheStagingFolder()
{
    QFETCH(int, status);
    QFETCH(bool, linked);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QString staging = folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging() + QLatin1Char('/');
    PlantedFiles hostFiles;
    const QString target = folder.downloadDir() + QStringLiteral("/host-target.db");
    QVERIFY(hostFiles.plant({staging + QStringLiteral("hostdata.db"), target}));
    if (linked)
        QVERIFY(QFile::link(target, staging + FixtureNames::downloadedDb()));
    else
        QVERIFY(hostFiles.plant({staging + FixtureNames::downloadedDb()}));
    const QByteArray offered = databaseOf({7, 2});
    m_host.setRoute(QStringLiteral("/db/hostdata.db"), TestUpdateHost::Answer::bytes(offered, status));
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(offered, status));
    m_host.setRoute(kFeedPath,
                    TestUpdateHost::Answer::bytes(
                            feedText(7, 2, m_host.url(linked ? kDbPath : QStringLiteral("/db/hostdata.db")))));

    LogCapture log(LogCapture::AllThreads);
    start(folder);
    QCOMPARE(hostFiles.damaged(), QStringList());
    QVERIFY(QDir(staging).entryList({FixtureNames::stagedFilesFilter()}).isEmpty());
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), status == 200 ? offered : QByteArray());
    if (status != 200)
        QVERIFY(log.hasWarning(QStringLiteral(" failed:")));
}

void UpdateOverStartsTest::twoInstancesShareADownloadFolder()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QByteArray offered = offer({7, 2});

    LogCapture log(LogCapture::AllThreads);
    std::unique_ptr<TalCServerIconDB> instances[2];
    for (auto &db : instances)
        db = std::make_unique<TalCServerIconDB>(folder.appDir(), folder.downloadDir(), IconStyle::Light,
                                                m_host.url(kFeedPath), 0);
    TalCServerIconDBProbe first(*instances[0]);
    TalCServerIconDBProbe second(*instances[1]);
    QVERIFY(first.stagingFile() != second.stagingFile());
    QVERIFY(waitWithoutEvents([&] { return first.worker()->isCheckDone() && second.worker()->isCheckDone(); }));
    // One of them transfers and installs; the other leaves it to that one and takes the file into
    // use all the same.
    QCOMPARE(transfers(), 1);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
    for (TalCServerIconDBProbe *probe : {&first, &second}) {
        probe->checkDefaultIconUpdate();
        QCOMPARE(QDir::fromNativeSeparators(probe->openFile()), folder.downloadedDbPath());
        QCOMPARE(probe->queryDbVersion(), 7);
    }
    instances[0].reset();
    instances[1].reset();
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
    QCOMPARE(transfers(), 1);
    QCOMPARE(log.warnings(), QStringList());
    // The second found the folder made, so it cannot tell it from a host's: the folder stays, empty.
    QCOMPARE(QDir(folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// Windows replaces no file another process holds open: the newer database is installed under the
// next name, used from the next start on, and moved into place once nothing holds the old one.
void UpdateOverStartsTest::downloadedDatabaseHeldByAnotherProcess()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    QVERIFY(FixtureDb::write(folder.downloadedDbPath(), FixtureDb::standard(6, 2)));
    const QByteArray offered = offer({7, 2});

    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kHoldArgument), folder.downloadedDbPath()});
    QVERIFY(holder.waitForStarted(10000));
    // A single wait may return before a full line has arrived, so it is repeated until there is
    // one, or until the wait times out or the child ends.
    while (!holder.canReadLine() && holder.waitForReadyRead(10000)) { }
    // Only after this line is the file known to be open in the child. A child that failed gives an
    // empty line and stops the test here.
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    LogCapture log(LogCapture::AllThreads);
    start(folder);
    const QString next = folder.nextDownloadedDbPath();
    // Where the file system refuses to replace an open file (Windows), under the next name.
    qInfo("installed under the next name: %s", QFileInfo::exists(next) ? "yes" : "no");
    // Holds whether the new database replaced the old one or lies under the next name, so the test
    // expects the same on each platform.
    QCOMPARE(inUse(folder).describe(), QStringLiteral("version 7 style 2"));
    // The same offer again while the file is still held: the installed 7.2 must be recognised
    // wherever it lies, or the transfer count at the end would exceed 1.
    start(folder);
    QCOMPARE(inUse(folder).describe(), QStringLiteral("version 7 style 2"));

    // Ends the child's input, so its getchar() returns and the process exits, releasing the
    // database.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    // The first start with nothing holding the old file. If the newer database was under the next
    // name, this is where it has to reach its final place.
    start(folder);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
    QVERIFY(!QFile::exists(next));
    QCOMPARE(transfers(), 1);
    QCOMPARE(log.warnings(), QStringList());
}

void UpdateOverStartsTest::foreignFileUnderTheNextName_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("downloaded");  // a downloaded version 6 beside it

    const QByteArray text("the host's own notes\n");
    QTest::newRow("text, no downloaded database") << text << false;
    QTest::newRow("text, beside a downloaded database") << text << true;
    // Opens properly as SQLite, so a check for a valid database file alone would accept it.
    QTest::newRow("SQLite without icon tables") << sqliteWithoutIconTables() << true;
    // Its header still says version 8, which is newer than the downloaded database's.
    const QByteArray newer = databaseOf({8, 2});
    // Reading the numbers from the header would rate this 8.2 above the downloaded 6.2; the half
    // file must still be refused.
    QTest::newRow("a newer database cut short") << newer.left(newer.size() / 2) << true;
}

// A file under the next name that is no icon database is not the library's: it must not replace the
// downloaded database, be used, be written over or be removed, also once a later download is installed.
void UpdateOverStartsTest::foreignFileUnderTheNextName()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, downloaded);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    if (downloaded)
        QVERIFY(FixtureDb::write(folder.downloadedDbPath(), FixtureDb::standard(6, 2)));
    // Empty when there is no downloaded database, so the later comparison also proves that none
    // was created from the foreign file.
    const QByteArray downloadedBytes = TestFiles::readFile(folder.downloadedDbPath());
    const QString next = folder.nextDownloadedDbPath();
    QVERIFY(TestFiles::writeFile(next, content));

    LogCapture log(LogCapture::AllThreads);
    // This call is the start that meets the foreign file. It has to fall back to the downloaded
    // 6.2, or to the shipped 5.2 where there is no download.
    QCOMPARE(inUse(folder).describe(),
             downloaded ? QStringLiteral("version 6 style 2") : QStringLiteral("version 5 style 2"));
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), downloadedBytes);
    // The folder as the host gave it, joined with the platform's separator.
    const QString told = QStringLiteral("not an icon database, left alone and not used: ");
    const QString file = FixtureNames::nextDownloadedDb() + QLatin1Char(':');
    const QStringList warnings = log.warnings();
    // The message text and the file name are looked for separately because the folder stands
    // between them, written with a separator that depends on the platform.
    QVERIFY2(std::any_of(warnings.cbegin(), warnings.cend(),
                         [&](const QString &warning) { return warning.contains(told) && warning.contains(file); }),
             qPrintable(warnings.join(QLatin1Char('\n'))));

    const QByteArray offered = offer({7, 2});
    start(folder);
    // The new download goes to the regular name although the next name is taken, and the foreign
    // content is compared again after that.
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
    QCOMPARE(inUse(folder).describe(), QStringLiteral("version 7 style 2"));
    QCOMPARE(TestFiles::readFile(next), content);
    QCOMPARE(transfers(), 1);
}

// A host's file put under the next name after the instance started stays when the instance installs
// its download (on Windows, where its own connection holds the old file, once that is closed).
void UpdateOverStartsTest::foreignFileUnderTheNextNameWhileAnInstanceRuns()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    QVERIFY(FixtureDb::write(folder.downloadedDbPath(), FixtureDb::standard(6, 2)));
    const QByteArray offered = offer({7, 2});
    // The feed answers late, so that the host's file is there before the download ends.
    TestUpdateHost::Answer lateFeed = TestUpdateHost::Answer::bytes(feedText(7, 2, m_host.url(kDbPath)));
    lateFeed.delayMs = 1000;
    m_host.setRoute(kFeedPath, lateFeed);
    const QString next = folder.nextDownloadedDbPath();
    const QByteArray content("the host's own notes\n");
    {
        TalCServerIconDB db(folder.appDir(), folder.downloadDir(), IconStyle::Light, m_host.url(kFeedPath), 0);
        TalCServerIconDBProbe probe(db);
        QVERIFY(probe.worker());
        QVERIFY(TestFiles::writeFile(next, content));
        QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));
    }
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
    QCOMPARE(TestFiles::readFile(next), content);
}

void UpdateOverStartsTest::ownFileUnderTheNextName_data()
{
    QTest::addColumn<IconDbVersions>("main");  // kNone: no deviceicon_dl.db
    QTest::addColumn<IconDbVersions>("next");
    QTest::addColumn<IconDbVersions>("expected");  // in deviceicon_dl.db afterwards, and in use
    QTest::newRow("newer than the main one") << IconDbVersions{7, 2} << IconDbVersions{8, 2} << IconDbVersions{8, 2};
    QTest::newRow("older than the main one") << IconDbVersions{7, 2} << IconDbVersions{6, 2} << IconDbVersions{7, 2};
    QTest::newRow("same as the main one") << IconDbVersions{7, 2} << IconDbVersions{7, 2} << IconDbVersions{7, 2};
    QTest::newRow("no main one") << kNone << IconDbVersions{7, 2} << IconDbVersions{7, 2};
}

// A database the library installed under the next name while the main one was held open goes into
// place at the next start when it is newer, and is dropped when it is not: never a step back.
void UpdateOverStartsTest::ownFileUnderTheNextName()
{
    QFETCH(IconDbVersions, main);
    QFETCH(IconDbVersions, next);
    QFETCH(IconDbVersions, expected);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    if (main != kNone)
        QVERIFY(FixtureDb::write(folder.downloadedDbPath(), FixtureDb::standard(main.version, main.styleVersion)));
    QVERIFY(FixtureDb::write(folder.nextDownloadedDbPath(), FixtureDb::standard(next.version, next.styleVersion)));

    LogCapture log(LogCapture::AllThreads);
    QCOMPARE(inUse(folder), expected);
    QCOMPARE(IconDbVersions::readFile(folder.downloadedDbPath()), expected);
    QVERIFY(!QFile::exists(folder.nextDownloadedDbPath()));
    QCOMPARE(log.warnings(), QStringList());
}

void UpdateOverStartsTest::conditionalRequests_data()
{
    QTest::addColumn<bool>("etag");  // the server's validator: ETag, else Last-Modified
    QTest::newRow("ETag") << true;
    QTest::newRow("Last-Modified") << false;
}

// The feed unchanged at the second start is answered 304; at the third the feed announces other
// numbers for the same unchanged file, whose download is then answered 304 as well.
void UpdateOverStartsTest::conditionalRequests()
{
    QFETCH(bool, etag);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    // Takes the answer by value and returns the changed copy. The tag makes validators differ:
    // "f1" and "f2" mark two states of the feed, while "db" stays the same for the unchanged file.
    const auto withValidator = [etag](TestUpdateHost::Answer answer, const QByteArray &tag) {
        if (etag)
            answer.etag = '"' + tag + '"';
        else
            answer.lastModified = "Tue, 1 Dec 2026 10:00:00 GMT " + tag;
        return answer;
    };
    const QByteArray offered = databaseOf({6, 2});
    m_host.setRoute(kDbPath, withValidator(TestUpdateHost::Answer::bytes(offered), "db"));
    // The feed says 7.2 but the file holds 6.2. That keeps the offer newer than what is in use, so
    // numbers alone would not stop a second download.
    m_host.setRoute(kFeedPath, withValidator(TestUpdateHost::Answer::bytes(feedText(7, 2, m_host.url(kDbPath))), "f1"));

    LogCapture log(LogCapture::AllThreads);
    start(folder);
    start(folder);
    // The new validator makes the server send this feed in full at the third start, while the
    // database route keeps its old one.
    m_host.setRoute(kFeedPath, withValidator(TestUpdateHost::Answer::bytes(feedText(8, 2, m_host.url(kDbPath))), "f2"));
    start(folder);

    const QByteArray validator = etag ? "If-None-Match" : "If-Modified-Since";
    QList<QPair<QByteArray, bool>> seen;  // target, and whether it was asked for conditionally
    // Kept in order of arrival, so the comparison checks the sequence of requests as well as their
    // headers.
    for (const auto &request : m_host.requests())
        seen.append({request.target, request.hasHeader(validator)});
    // First start: feed and file, both unconditional. Second: the feed only, since it is
    // unchanged. Third: feed and file, both with the validator kept from before.
    const QList<QPair<QByteArray, bool>> expected{{kFeedPath.toUtf8(), false},
                                                  {kDbPath.toUtf8(), false},
                                                  {kFeedPath.toUtf8(), true},
                                                  {kFeedPath.toUtf8(), true},
                                                  {kDbPath.toUtf8(), true}};
    QCOMPARE(seen, expected);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
    // Only the first start's mistake is told; the 304s are no failures.
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.hasWarning(QStringLiteral("the feed announces version 7 style 2, the file holds version 6 style 2")));
    // Leaves only the fourth start in the count. Its feed is the one already seen, so the file
    // must not be requested at all, not even conditionally.
    m_host.clearRequests();
    start(folder);
    QCOMPARE(transfers(), 0);
}

int UpdateOverStartsTest::requestsFor(const QString &path) const
{
    int count = 0;
    for (const auto &request : m_host.requests())
        count += request.target == path.toUtf8();
    return count;
}

int UpdateOverStartsTest::conditionalRequestsFor(const QString &path) const
{
    int count = 0;
    for (const auto &request : m_host.requests())
        count += request.target == path.toUtf8() && request.hasHeader("If-None-Match");
    return count;
}

void UpdateOverStartsTest::refusedOffersAreNotFetchedAgain_data()
{
    QTest::addColumn<QString>("file");  // what the offered file is
    QTest::addColumn<bool>("validators");
    QTest::addColumn<QString>("warning");
    for (const bool validators : {false, true}) {
        const QString server =
                validators ? QStringLiteral(", server with validators") : QStringLiteral(", server without validators");
        QTest::newRow(qPrintable(QStringLiteral("digest mismatch") + server))
                << QStringLiteral("digest") << validators << QStringLiteral("differs from the feed's");
        QTest::newRow(qPrintable(QStringLiteral("not an icon database") + server))
                << QStringLiteral("garbage") << validators << QStringLiteral("not an SQLite database");
        QTest::newRow(qPrintable(QStringLiteral("older than announced and than in use") + server))
                << QStringLiteral("older") << validators << QStringLiteral("the file holds version 4 style 2");
    }
}

// A file refused for what it holds is remembered with what identifies its offer: later starts
// transfer it no more and say nothing more about it.
void UpdateOverStartsTest::refusedOffersAreNotFetchedAgain()
{
    QFETCH(QString, file);
    QFETCH(bool, validators);
    QFETCH(QString, warning);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    QByteArray served = file == QLatin1String("older") ? databaseOf({4, 2}) : databaseOf({7, 2});
    if (file == QLatin1String("garbage"))
        served = QByteArray("<html>not found</html>").repeated(50);
    QByteArray feed = feedText(7, 2, m_host.url(kDbPath));
    if (file == QLatin1String("digest"))
        feed = withSha256(feedText(7, 2, m_host.url(kDbPath)), sha256Hex(databaseOf({7, 3})));
    TestUpdateHost::Answer database = TestUpdateHost::Answer::bytes(served);
    TestUpdateHost::Answer feedAnswer = TestUpdateHost::Answer::bytes(feed);
    if (validators) {
        database = withEtag(database, "db");
        feedAnswer = withEtag(feedAnswer, "feed");
    }
    m_host.setRoute(kDbPath, database);
    m_host.setRoute(kFeedPath, feedAnswer);

    LogCapture log(LogCapture::AllThreads);
    for (int i = 0; i < kStarts; ++i)
        start(folder);
    // From a server with validators the file is asked for again, conditionally: a 304 each time.
    QCOMPARE(transfers() - conditionalRequestsFor(kDbPath), 1);
    QCOMPARE(conditionalRequestsFor(kDbPath), validators ? kStarts - 1 : 0);
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().constFirst().contains(warning), qPrintable(log.warnings().constFirst()));
    QCOMPARE(inUse(folder).version, 5);
    // Fixed in place at the same address (the server's validators change): judged again, taken.
    if (validators && file == QLatin1String("garbage")) {
        const QByteArray fixed = databaseOf({7, 2});
        m_host.setRoute(kDbPath, withEtag(TestUpdateHost::Answer::bytes(fixed), "db-fixed"));
        start(folder);
        QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), fixed);
    }
    // Republished at the same address with the same numbers, only the digest told apart: a new
    // offer, fetched.
    if (file == QLatin1String("digest")) {
        const QByteArray fixed = served;
        m_host.setRoute(
                kFeedPath,
                TestUpdateHost::Answer::bytes(withSha256(feedText(7, 2, m_host.url(kDbPath)), sha256Hex(fixed))));
        start(folder);
        QCOMPARE(transfers() - conditionalRequestsFor(kDbPath), 2);
        QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), fixed);
    }
}

void UpdateOverStartsTest::recordRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::newRow("an installed offer is forgotten once its file is gone") << QStringLiteral("gone");
    QTest::newRow("validators belong to their feed address") << QStringLiteral("address");
    QTest::newRow("a 304 without validators keeps the offer's") << QStringLiteral("304");
}

void UpdateOverStartsTest::recordRules()
{
    QFETCH(QString, rule);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QByteArray first = databaseOf({7, 2});
    const QByteArray feed = withSha256(feedText(7, 2, m_host.url(kDbPath)), sha256Hex(first));
    m_host.setRoute(kDbPath, withEtag(TestUpdateHost::Answer::bytes(first), "db"));
    m_host.setRoute(kFeedPath, withEtag(TestUpdateHost::Answer::bytes(feed), "feed"));
    start(folder);
    QCOMPARE(transfers(), 1);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), first);

    if (rule == QLatin1String("gone")) {
        QVERIFY(QFile::remove(folder.downloadedDbPath()));
        // The unchanged feed is still asked for afresh: its 304 would leave the offer unfetched.
        start(folder);
        QCOMPARE(transfers(), 2);
        QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), first);
    } else if (rule == QLatin1String("address")) {
        const QString otherFeed = QStringLiteral("/other.xml");
        m_host.setRoute(otherFeed, withEtag(TestUpdateHost::Answer::bytes(feed), "feed"));
        TalCServerIconDB db(folder.appDir(), folder.downloadDir(), IconStyle::Light, m_host.url(otherFeed), 0);
        TalCServerIconDBProbe probe(db);
        QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));
        QCOMPARE(requestsFor(otherFeed), 1);
        QCOMPARE(conditionalRequestsFor(otherFeed), 0);
    } else {
        // The next offer at the same address is answered 304 without any validator.
        m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(QByteArray(), 304));
        m_host.setRoute(kFeedPath, TestUpdateHost::Answer::bytes(feedText(8, 2, m_host.url(kDbPath))));
        start(folder);
        m_host.setRoute(kFeedPath, TestUpdateHost::Answer::bytes(feedText(9, 2, m_host.url(kDbPath))));
        m_host.clearRequests();
        start(folder);
        QCOMPARE(conditionalRequestsFor(kDbPath), 1);
    }
}

void UpdateOverStartsTest::retryAfter_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("askedAgain");    // at the next start
    QTest::addColumn<bool>("databaseBusy");  // the database answers so, else the feed
    QTest::newRow("503, seconds") << 503 << QByteArray("3600") << false << false;
    QTest::newRow("429, seconds") << 429 << QByteArray("120") << false << false;
    QTest::newRow("503, a date to come")
            << 503 << QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::RFC2822Date).toLatin1() << false << false;
    QTest::newRow("503, a date gone by")
            << 503 << QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::RFC2822Date).toLatin1() << true << false;
    QTest::newRow("503 without Retry-After") << 503 << QByteArray() << true << false;
    QTest::newRow("404 with Retry-After") << 404 << QByteArray("3600") << true << false;
    QTest::newRow("database 503, seconds") << 503 << QByteArray("3600") << false << true;
    QTest::newRow("database 429, seconds") << 429 << QByteArray("3600") << false << true;
}

void UpdateOverStartsTest::retryAfter()
{
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    QFETCH(bool, askedAgain);
    QFETCH(bool, databaseBusy);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    TestUpdateHost::Answer busy = TestUpdateHost::Answer::bytes("busy", status);
    if (!header.isEmpty())
        busy.headers.append({"Retry-After", header});
    if (databaseBusy)
        offer({7, 2});
    m_host.setRoute(databaseBusy ? kDbPath : kFeedPath, busy);

    {
        TalCServerIconDB db(folder.appDir(), folder.downloadDir(), IconStyle::Light, m_host.url(kFeedPath), 0);
        TalCServerIconDBProbe probe(db);
        QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));
        // Nor does a request fetch the offer meanwhile.
        probe.checkDefaultIconUpdate();
    }
    QCOMPARE(requestsFor(kFeedPath), 1);
    QCOMPARE(transfers(), databaseBusy ? 1 : 0);
    offer({7, 2});
    start(folder);
    QCOMPARE(requestsFor(kFeedPath), askedAgain ? 2 : 1);
    QCOMPARE(transfers(), (databaseBusy ? 1 : 0) + (askedAgain ? 1 : 0));
}

// Announced 3, the file holds 2: refused as older at the first start. Later starts transfer
// nothing, warn nothing and leave the record as it is.
void UpdateOverStartsTest::settledOfferWritesNothing()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(2, 2)));
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(databaseOf({2, 2})));
    m_host.setRoute(kFeedPath, TestUpdateHost::Answer::bytes(feedText(3, 2, m_host.url(kDbPath))));
    start(folder);
    QCOMPARE(transfers(), 1);
    const QString recordPath = folder.downloadDir() + QStringLiteral("/deviceicon_dl.update");
    const QByteArray record = TestFiles::readFile(recordPath);
    const QDateTime written = QFileInfo(recordPath).lastModified();
    QVERIFY(!record.isEmpty());

    LogCapture log(LogCapture::AllThreads);
    for (int i = 1; i < kStarts; ++i) {
        auto db = std::make_unique<TalCServerIconDB>(folder.appDir(), folder.downloadDir(), IconStyle::Light,
                                                     m_host.url(kFeedPath), 0);
        TalCServerIconDBProbe probe(*db);
        QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));
        // A request that gets the default picture starts nothing either.
        probe.checkDefaultIconUpdate();
        QVERIFY(!probe.downloadRequested());
    }
    QCOMPARE(transfers(), 1);
    QCOMPARE(log.warnings(), QStringList());
    QCOMPARE(TestFiles::readFile(recordPath), record);
    QCOMPARE(QFileInfo(recordPath).lastModified(), written);
}

// Two host processes start at once on one download folder: one transfers the offer, the other
// leaves it to that one.
void UpdateOverStartsTest::twoProcessesStartTogether()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QByteArray offered = databaseOf({7, 2});
    // Slow enough that both checks meet a transfer that runs.
    TestUpdateHost::Answer slow = TestUpdateHost::Answer::bytes(offered);
    slow.delayMs = 300;
    m_host.setRoute(kDbPath, slow);
    m_host.setRoute(kFeedPath, TestUpdateHost::Answer::bytes(feedText(7, 2, m_host.url(kDbPath))));

    QProcess hosts[2];
    for (QProcess &host : hosts) {
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(kStartArgument), folder.appDir(), folder.downloadDir(), m_host.url(kFeedPath)});
        QVERIFY(host.waitForStarted(30000));
    }
    for (QProcess &host : hosts) {
        while (!host.canReadLine())
            QVERIFY(host.waitForReadyRead(30000));
        QCOMPARE(host.readLine().trimmed(), QByteArray("ready"));
    }
    for (QProcess &host : hosts)
        host.write("go\n");
    for (QProcess &host : hosts) {
        QVERIFY(host.waitForFinished(60000));
        QCOMPARE(host.exitCode(), 0);
    }
    QCOMPARE(requestsFor(kFeedPath), 2);
    QCOMPARE(transfers(), 1);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
}

// A host that stays open asks the feed again once the interval has passed, conditionally, and takes
// the database it then downloads into use at its next request for a model it had no picture of.
void UpdateOverStartsTest::longLivedInstanceGetsTheUpdate()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    m_host.setRoute(kFeedPath, withEtag(TestUpdateHost::Answer::bytes(feedText(5, 2, m_host.url(kDbPath))), "f1"));
    qputenv("ICONLIB_RECHECK_MS", "200");
    TalCServerIconDB db(folder.appDir(), folder.downloadDir(), IconStyle::Light, m_host.url(kFeedPath), 0);
    qunsetenv("ICONLIB_RECHECK_MS");
    TalCServerIconDBProbe probe(db);
    QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));

    // Unchanged: the check after the interval is answered 304.
    QTRY_VERIFY_WITH_TIMEOUT((probe.checkDefaultIconUpdate(), requestsFor(kFeedPath) >= 2), 10000);
    QCOMPARE(conditionalRequestsFor(kFeedPath), 1);
    QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));

    // A newer database is released while the host runs.
    IconDbContent content = FixtureDb::standard(7, 2);
    content.models << qMakePair(QStringLiteral("zz-1"), QStringLiteral("ic_new"));
    content.icons << qMakePair(QStringLiteral("ic_new"), FixtureDb::svgIcon(QStringLiteral("new")));
    const QByteArray released = FixtureDb::databaseBytes(content);
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(released));
    m_host.setRoute(kFeedPath, withEtag(TestUpdateHost::Answer::bytes(feedText(7, 2, m_host.url(kDbPath))), "f2"));
    QTRY_VERIFY_WITH_TIMEOUT((probe.checkDefaultIconUpdate(),
                              probe.queryIcon(QStringLiteral("zz-1")).iconName == QLatin1String("ic_new")),
                             10000);
    QCOMPARE(transfers(), 1);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), released);
}

// A check that began before another instance transferred and installed the same offer (its record
// does not know it yet) finds that out when it would transfer, and does not.
void UpdateOverStartsTest::checkFindsTheOfferTransferredMeanwhile()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QByteArray offered = offer({7, 2});
    const QString slowFeed = QStringLiteral("/slow.xml");
    TestUpdateHost::Answer slow = TestUpdateHost::Answer::bytes(feedText(7, 2, m_host.url(kDbPath)));
    // Long enough for the other check to transfer and install first, even on a busy machine.
    slow.delayMs = 5000;
    m_host.setRoute(slowFeed, slow);

    TalCServerIconDB late(folder.appDir(), folder.downloadDir(), IconStyle::Light, m_host.url(slowFeed), 0);
    TalCServerIconDBProbe lateProbe(late);
    {
        TalCServerIconDB early(folder.appDir(), folder.downloadDir(), IconStyle::Light, m_host.url(kFeedPath), 0);
        TalCServerIconDBProbe earlyProbe(early);
        QVERIFY(waitWithoutEvents([&] { return earlyProbe.worker()->isCheckDone(); }));
        QCOMPARE(transfers(), 1);
        QVERIFY(!lateProbe.worker()->isCheckDone());
    }
    QVERIFY(waitWithoutEvents([&] { return lateProbe.worker()->isCheckDone(); }));
    QCOMPARE(transfers(), 1);
    // Nor does a request transfer it; it takes the installed file into use.
    lateProbe.checkDefaultIconUpdate();
    QCOMPARE(transfers(), 1);
    QCOMPARE(QDir::fromNativeSeparators(lateProbe.openFile()), folder.downloadedDbPath());
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
}

void UpdateOverStartsTest::stalledTransferEnds_data()
{
    QTest::addColumn<bool>("feedStalls");  // else the database
    QTest::newRow("feed") << true;
    QTest::newRow("database") << false;
}

// A transfer that receives nothing for the stall limit ends with one warning naming its address,
// leaves nothing staged, and is tried again at the next check.
void UpdateOverStartsTest::stalledTransferEnds()
{
    QFETCH(bool, feedStalls);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QByteArray offered = offer({7, 2});
    TestUpdateHost::Answer stalled =
            TestUpdateHost::Answer::bytes(feedStalls ? feedText(7, 2, m_host.url(kDbPath)) : offered);
    stalled.stallAfterBytes = stalled.body.size() / 2;
    m_host.setRoute(feedStalls ? kFeedPath : kDbPath, stalled);

    qputenv("ICONLIB_STALL_MS", "500");
    LogCapture log(LogCapture::AllThreads);
    start(folder);
    qunsetenv("ICONLIB_STALL_MS");
    const QString address = m_host.url(feedStalls ? kFeedPath : kDbPath);
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().constFirst().contains(address), qPrintable(log.warnings().constFirst()));
    QVERIFY2(log.warnings().constFirst().contains(QStringLiteral("no data received for 500 ms")),
             qPrintable(log.warnings().constFirst()));
    const QString staging = folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging();
    QVERIFY(QDir(staging).entryList({FixtureNames::stagedFilesFilter()}).isEmpty());
    QVERIFY(!QFile::exists(folder.downloadedDbPath()));

    offer({7, 2});
    start(folder);
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
}

// The child: one start of a host process, begun when the test says "go" on standard input, ended
// once its update check is over.
int startOnce(const QString &appDir, const QString &downloadDir, const QString &feed)
{
    std::printf("ready\n");
    std::fflush(stdout);
    std::getchar();
    TalCServerIconDB db(appDir, downloadDir, IconStyle::Light, feed, 0);
    TalCServerIconDBProbe probe(db);
    if (probe.worker() && !waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }))
        return 1;
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kHoldArgument) == 0)
        return holdDatabase(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], kStartArgument) == 0)
        return startOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    UpdateOverStartsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_updateoverstarts.moc"
