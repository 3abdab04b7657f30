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

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {
const int kStarts = 3;
const IconDbVersions kNone{-1, -1};
const QString kFeedPath = QStringLiteral("/SoftwareReleaseS.xml");
const QString kDbPath = QStringLiteral("/db/") + FixtureNames::downloadedDb();

QByteArray databaseOf(const IconDbVersions &versions)
{
    return FixtureDb::databaseBytes(FixtureDb::standard(versions.version, versions.styleVersion));
}
}

Q_DECLARE_METATYPE(IconDbVersions)

class UpdateOverStartsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void versions_data();
    void versions();
    void hostFilesInTheStagingFolder_data();
    void hostFilesInTheStagingFolder();
    void twoInstancesShareADownloadFolder();

private:
    // One start of the host: the instance lives until its update check is over.
    void start(const AppFolder &folder);
    int transfers() const;
    // The numbers of the database an instance opens now.
    IconDbVersions inUse(const AppFolder &folder);

    TestUpdateHost m_host;
};

void UpdateOverStartsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_host.start());
}

void UpdateOverStartsTest::init()
{
    m_host.removeRoute(kFeedPath);
    m_host.removeRoute(kDbPath);
    m_host.clearRequests();
}

void UpdateOverStartsTest::start(const AppFolder &folder)
{
    auto db = std::make_unique<TalCServerIconDB>(folder.appDir(), folder.downloadDir(), IconStyle::Light,
                                                 m_host.url(kFeedPath), 0);
    TalCServerIconDBProbe probe(*db);
    if (probe.worker())
        QVERIFY(waitWithoutEvents([&] { return probe.worker()->isCheckDone(); }));
}

int UpdateOverStartsTest::transfers() const
{
    int count = 0;
    for (const auto &request : m_host.requests())
        count += request.target == kDbPath.toUtf8();
    return count;
}

IconDbVersions UpdateOverStartsTest::inUse(const AppFolder &folder)
{
    TalCServerIconDB db(folder.appDir(), folder.downloadDir(), IconStyle::Light, QString(), 0);
    return IconDbVersions::readFile(TalCServerIconDBProbe(db).openFile());
}

void UpdateOverStartsTest::versions_data()
{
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
    QTest::newRow("newer version, lower style") << v52 << kNone << IconDbVersions{6, 1} << IconDbVersions{6, 1}
                                                << IconDbVersions{6, 1} << 1 << QString();
    QTest::newRow("newer style only") << v52 << kNone << IconDbVersions{5, 3} << IconDbVersions{5, 3}
                                      << IconDbVersions{5, 3} << 1 << QString();
    QTest::newRow("newer style only over a download") << v52 << IconDbVersions{6, 2} << IconDbVersions{6, 3}
                                                      << IconDbVersions{6, 3} << IconDbVersions{6, 3} << 1
                                                      << QString();
    QTest::newRow("lower version, higher style") << v52 << kNone << IconDbVersions{4, 9} << IconDbVersions{4, 9}
                                                 << v52 << 0 << QString();
    QTest::newRow("same as shipped") << v52 << kNone << v52 << v52 << v52 << 0 << QString();
    QTest::newRow("same as downloaded") << v52 << IconDbVersions{6, 2} << IconDbVersions{6, 2}
                                        << IconDbVersions{6, 2} << IconDbVersions{6, 2} << 0 << QString();
    QTest::newRow("stale download, offer equal to shipped")
            << v52 << IconDbVersions{5, 1} << v52 << v52 << v52 << 0 << QString();
    QTest::newRow("file older than announced, newer than in use")
            << v52 << kNone << IconDbVersions{7, 2} << IconDbVersions{6, 2} << IconDbVersions{6, 2} << 1
            << "the feed announces version 7 style 2, the file holds version 6 style 2";
    QTest::newRow("file older than announced and than in use")
            << v52 << IconDbVersions{6, 2} << IconDbVersions{7, 2} << IconDbVersions{5, 2} << IconDbVersions{6, 2}
            << 1 << "the feed announces version 7 style 2, the file holds version 5 style 2";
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
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(databaseOf(holds)));
    m_host.setRoute(kFeedPath, TestUpdateHost::Answer::bytes(
                                       feedText(announced.version, announced.styleVersion, m_host.url(kDbPath))));

    LogCapture log(LogCapture::AllThreads);
    for (int i = 0; i < kStarts; ++i)
        start(folder);
    QCOMPARE(transfers(), transferred);
    QCOMPARE(inUse(folder).describe(), used.describe());
    if (warning.isEmpty()) {
        QCOMPARE(log.warnings(), QStringList());
    } else {
        QCOMPARE(log.warnings().size(), 1);
        QVERIFY2(log.hasWarning(warning), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    }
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
    m_host.setRoute(kFeedPath, TestUpdateHost::Answer::bytes(
                                       feedText(7, 2, m_host.url(linked ? kDbPath : QStringLiteral("/db/hostdata.db")))));

    LogCapture log(LogCapture::AllThreads);
    start(folder);
    QCOMPARE(hostFiles.damaged(), QStringList());
    QVERIFY(QDir(staging).entryList({FixtureNames::stagedFilesFilter()}).isEmpty());
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), status == 200 ? offered : QByteArray());
    if (status != 200)
        QVERIFY(log.hasWarning(QStringLiteral("database download failed:")));
}

void UpdateOverStartsTest::twoInstancesShareADownloadFolder()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QByteArray offered = databaseOf({7, 2});
    m_host.setRoute(kDbPath, TestUpdateHost::Answer::bytes(offered));
    m_host.setRoute(kFeedPath, TestUpdateHost::Answer::bytes(feedText(7, 2, m_host.url(kDbPath))));

    LogCapture log(LogCapture::AllThreads);
    std::unique_ptr<TalCServerIconDB> instances[2];
    for (auto &db : instances)
        db = std::make_unique<TalCServerIconDB>(folder.appDir(), folder.downloadDir(), IconStyle::Light,
                                                m_host.url(kFeedPath), 0);
    TalCServerIconDBProbe first(*instances[0]);
    TalCServerIconDBProbe second(*instances[1]);
    QVERIFY(first.stagingFile() != second.stagingFile());
    QVERIFY(waitWithoutEvents([&] { return first.worker()->isCheckDone() && second.worker()->isCheckDone(); }));
    QCOMPARE(TestFiles::readFile(first.stagedFile()), offered);
    QCOMPARE(TestFiles::readFile(second.stagedFile()), offered);
    instances[0].reset();
    QCOMPARE(TestFiles::readFile(second.stagedFile()), offered);
    instances[1].reset();
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), offered);
    QCOMPARE(log.warnings(), QStringList());
    // The second found the folder made, so it cannot tell it from a host's: the folder stays, empty.
    QCOMPARE(QDir(folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(UpdateOverStartsTest)
#include "tst_updateoverstarts.moc"
