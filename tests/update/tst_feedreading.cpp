// SPDX-License-Identifier: MIT
#include "DatabaseAddressTable.h"
#include "FeedAddress.h"
#include "FeedText.h"
#include "FixtureNames.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "UpdateHostSettings.h"
#include "UpdateIconDbProbe.h"

#include <QFile>
#include <QtTest>

namespace {
// The address that the fixture feeds must name character for character: two tests compare the
// worker's stored address and its log lines with it. The file name comes from FixtureNames, so a
// changed name there has to be changed in the feed files as well.
const QString kDbUrl = QStringLiteral("https://updates.example.com/db/") + FixtureNames::downloadedDb();

// The builders from here on repeat the worker's log texts in full, because the log is compared
// line for line. A reworded message in the worker must be reworded here too.
QString versionLine(int value)
{
    return QStringLiteral("UpdateIconDb::parseOnlineDbInfo onlineDbVersion: %1").arg(value);
}

QString styleVersionLine(int value)
{
    return QStringLiteral("UpdateIconDb::parseOnlineDbInfo onlineDbStyleVersion: %1").arg(value);
}

// The quotes belong to the logged text, so an empty address still gives a visible line ending in a
// pair of quotes.
QString urlLine(const QString &url)
{
    return QStringLiteral("UpdateIconDb::parseOnlineDbInfo downloadUrl: \"%1\"").arg(url);
}

// The decision against the installed numbers, which are 0 here.
QString decisionLine(int version, int styleVersion, bool download)
{
    // Each arg() call fills the lowest marker still open, so the calls must stay in the order
    // version, style, verdict. For 12, 3 and true the line ends in "offered version 12 style 3,
    // installed version 0 style 0: download".
    return QStringLiteral(
                   "UpdateIconDb::parseOnlineDbInfo offered version %1 style %2, installed version 0 style 0: %3")
            .arg(version)
            .arg(styleVersion)
            .arg(download ? QStringLiteral("download") : QStringLiteral("not newer, no download"));
}

// The lines of a download that cannot start because the worker has no target folder.
QStringList downloadLines(const QString &url, int version, int styleVersion)
{
    // This order fits feeds whose address is the last thing read before the decision. Rows whose
    // feed names the address earlier have to spell out their lines themselves.
    return {urlLine(url), decisionLine(version, styleVersion, true), QStringLiteral("UpdateIconDb::downloadOnlineDb"),
            QStringLiteral("DownloadManager::startDownload")};
}

// QFINDTESTDATA gives an empty path when it finds no such file, so a missing fixture does not stop
// the test here.
QByteArray readFeed(const QString &name)
{
    return TestFiles::readFile(QFINDTESTDATA(QStringLiteral("feeds/") + name));
}
}

// Qt Test calls each _data() slot first and then the slot of the same name once per row. Apart
// from feedAddress(), the tests call parseOnlineDbInfo() directly on the test thread with a worker
// that has no target folder, then read back what it stored and logged. No thread or event loop is
// involved, so the results are there as soon as the call returns.
class FeedReadingTest : public QObject
{
    Q_OBJECT

private slots:
    void parseOnlineDbInfo_data();
    void parseOnlineDbInfo();
    void sha256Element_data();
    void sha256Element();
    void noEntryForTheLibrary_data();
    void noEntryForTheLibrary();
    void feedAddress_data();
    void feedAddress();
    void databaseAddress_data();
    void databaseAddress();
};

void FeedReadingTest::parseOnlineDbInfo_data()
{
    // The column types must match those in the QFETCH lines of parseOnlineDbInfo(). The state
    // travels as an int, which needs no meta-type registration.
    QTest::addColumn<QString>("feed");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("styleVersion");
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("log");

    // Six lines are expected: version 12, style 3, the address, the decision, and the two lines of
    // the download attempt. The state becomes Downloading although no transfer can start, because
    // the decision sets it.
    QTest::newRow("matching block") << "matching.xml" << 12 << 3 << kDbUrl << int(DownloadState::Downloading)
                                    << QStringList{versionLine(12), styleVersionLine(3)} + downloadLines(kDbUrl, 12, 3);
    QTest::newRow("name differing in case, then a match")
            << "case_differs.xml" << 5 << 1 << kDbUrl << int(DownloadState::Downloading)
            << QStringList{versionLine(5), styleVersionLine(1)} + downloadLines(kDbUrl, 5, 1);
    // A later version replaces an earlier one, so 7, 8 and 100 leave 100. Style 2 is read once and
    // stays. The decision is logged once, after the last version, and therefore compares 100 with
    // style 2 although the address came before 100.
    QTest::newRow("several platforms and entries")
            << "several_entries.xml" << 100 << 2 << kDbUrl << int(DownloadState::Downloading)
            << QStringList{versionLine(7),
                           styleVersionLine(2),
                           versionLine(8),
                           urlLine(kDbUrl),
                           versionLine(100),
                           decisionLine(100, 2, true),
                           QStringLiteral("UpdateIconDb::downloadOnlineDb"),
                           QStringLiteral("DownloadManager::startDownload")};
    // Versions count wherever they stand in the entry.
    QTest::newRow("downloadURL before version")
            << "url_before_version.xml" << 12 << 3 << kDbUrl << int(DownloadState::Downloading)
            << QStringList{urlLine(kDbUrl),
                           versionLine(12),
                           styleVersionLine(3),
                           decisionLine(12, 3, true),
                           QStringLiteral("UpdateIconDb::downloadOnlineDb"),
                           QStringLiteral("DownloadManager::startDownload")};
    // An element error anywhere in the entry starts nothing, also after the address.
    QTest::newRow("element error after downloadURL")
            << "url_then_version_with_child.xml" << 12 << 0 << QString() << int(DownloadState::Idle)
            << QStringList{versionLine(12), urlLine(kDbUrl)};
    // An empty version element logs nothing and leaves the stored 4 alone, unlike the non-numeric
    // text in the next row.
    QTest::newRow("empty version keeps the earlier one")
            << "empty_version.xml" << 4 << 2 << QString() << int(DownloadState::Idle)
            << QStringList{versionLine(4), styleVersionLine(2)};
    // Text that is no number does overwrite: the 6 read first is replaced by 0, and both values
    // are logged.
    QTest::newRow("non-numeric version stores 0")
            << "non_numeric_version.xml" << 0 << 0 << QString() << int(DownloadState::Idle)
            << QStringList{versionLine(6), versionLine(0), styleVersionLine(0)};
    // An empty address element still counts as an address. The offer is decided as a download and
    // the state moves on, while the stored address stays empty.
    QTest::newRow("empty downloadURL") << "empty_download_url.xml" << 12 << 0 << QString()
                                       << int(DownloadState::Downloading)
                                       << QStringList{versionLine(12)} + downloadLines(QString(), 12, 0);
    // The style number was stored before the faulty version element, so 3 survives while the
    // version stays 0. Nothing after that element is logged.
    QTest::newRow("version holding an element ends the reading")
            << "version_with_child.xml" << 0 << 3 << QString() << int(DownloadState::Idle)
            << QStringList{styleVersionLine(3)};
    // Elements outside the software element are passed over without a log line, so both numbers
    // keep their initial 0.
    QTest::newRow("versions outside software")
            << "version_outside_software.xml" << 0 << 0 << QString() << int(DownloadState::Idle) << QStringList();
    // What was read before the break is kept, here version 9, but an incomplete document never
    // leads to a decision or a download.
    QTest::newRow("XML that breaks off") << "broken_off.xml" << 9 << 0 << QString() << int(DownloadState::Idle)
                                         << QStringList{versionLine(9)};
    QTest::newRow("body that is not XML")
            << "not_xml.txt" << 0 << 0 << QString() << int(DownloadState::Idle) << QStringList();
    // The empty feed name tells the test to give the reader no data at all.
    QTest::newRow("empty body") << QString() << 0 << 0 << QString() << int(DownloadState::Idle) << QStringList();
}

void FeedReadingTest::parseOnlineDbInfo()
{
    QFETCH(QString, feed);
    QFETCH(int, version);
    QFETCH(int, styleVersion);
    QFETCH(QString, downloadUrl);
    QFETCH(int, state);
    QFETCH(QStringList, log);

    // Without a target folder a download cannot start, so no case reaches the network.
    UpdateIconDbProbe worker(QString(), QString(), 0);
    QXmlStreamReader reader;
    if (!feed.isEmpty()) {
        const QByteArray body = readFeed(feed);
        // Without this check a missing fixture would behave like the empty body, and rows that
        // expect zeros and Idle would pass without testing their feed.
        QVERIFY(!body.isEmpty());
        reader.addData(body);
    }

    // Capturing starts after the worker and reader are set up, so the list holds what the parse
    // call logs and nothing from construction.
    LogCapture debugLog(LogCapture::AllThreads);
    worker.parseOnlineDbInfo(&reader);

    // Starting from -1 shows that the getter really writes its results, since 0 is an expected
    // value in several rows.
    int storedVersion = -1;
    int storedStyleVersion = -1;
    worker.getOnlineDbVersion(&storedVersion, &storedStyleVersion);
    QCOMPARE(storedVersion, version);
    QCOMPARE(storedStyleVersion, styleVersion);
    QCOMPARE(worker.downloadUrl(), downloadUrl);
    QCOMPARE(int(worker.downloadState()), state);
    // The whole list is compared, so an extra, missing or reordered line fails the row.
    QCOMPARE(debugLog.lines(), log);
    // The download attempt may be logged, but it must not leave the worker marked as waiting for a
    // transfer.
    QVERIFY(!worker.isDownloadWaiting());
}

void FeedReadingTest::sha256Element_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QByteArray>("sha256");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("warning");

    // The fixture has the digest in capitals and the expected value is in lower case, so the
    // worker has to normalise it before storing.
    QTest::newRow("after the address, in capitals")
            << "sha256_after_url.xml" << QByteArray("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08")
            << int(DownloadState::Downloading) << QString();
    // A digest found in a different entry must not be borrowed. The offer without one still goes
    // ahead, with an empty digest.
    QTest::newRow("only in another entry")
            << "no_sha256.xml" << QByteArray() << int(DownloadState::Downloading) << QString();
    // A digest of the wrong length refuses the whole offer: the state stays Idle and neither the
    // address nor the digest is kept.
    QTest::newRow("63 digits") << "sha256_malformed.xml" << QByteArray() << int(DownloadState::Idle)
                               << "database offer refused: its sha256 is not 64 hex digits";
}

// The digest belongs to the entry that names the address, wherever it stands in that entry.
void FeedReadingTest::sha256Element()
{
    QFETCH(QString, feed);
    QFETCH(QByteArray, sha256);
    QFETCH(int, state);
    QFETCH(QString, warning);

    UpdateIconDbProbe worker(QString(), QString(), 0);
    QXmlStreamReader reader(readFeed(feed));
    LogCapture log(LogCapture::AllThreads);
    worker.parseOnlineDbInfo(&reader);

    QCOMPARE(worker.offeredSha256(), sha256);
    QCOMPARE(int(worker.downloadState()), state);
    // The address is kept exactly when the offer is accepted, so the expected value follows from
    // the state column.
    QCOMPARE(worker.downloadUrl(), state == int(DownloadState::Downloading) ? kDbUrl : QString());
    // Rows without an expected warning make no statement about warnings.
    if (!warning.isEmpty())
        QVERIFY2(log.hasWarning(warning), qPrintable(log.warnings().join(QLatin1Char('\n'))));
}

void FeedReadingTest::noEntryForTheLibrary_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("warning");  // empty: none
    // The text in brackets tells two causes apart: a feed that names other applications, which are
    // listed, and a feed that names none.
    QTest::newRow("another product's entry")
            << "other_application.xml"
            << "the release feed has no entry for com.torvik.deviceicon (it names only com.torvik.nasmanager)";
    QTest::newRow("no application name")
            << "no_application_name.xml"
            << "the release feed has no entry for com.torvik.deviceicon (it has no <applicationName>)";
    QTest::newRow("the library's entry") << "matching.xml" << QString();
    // Told as not well-formed before the walk; the walk adds nothing.
    QTest::newRow("XML that breaks off") << "broken_off.xml" << QString();
}

// One warning naming both the library's application name and the names the feed has.
void FeedReadingTest::noEntryForTheLibrary()
{
    QFETCH(QString, feed);
    QFETCH(QString, warning);
    UpdateIconDbProbe worker(QString(), QString(), 0);
    QXmlStreamReader reader(readFeed(feed));
    LogCapture log(LogCapture::AllThreads);
    worker.parseOnlineDbInfo(&reader);
    // Filtering on this phrase leaves out other warnings, such as the one about XML that is not
    // well-formed.
    const QStringList noEntry = log.warnings().filter(QStringLiteral("has no entry"));
    // QCOMPARE returns from the test on a mismatch, so constFirst() below has an element whenever
    // a warning is expected.
    QCOMPARE(noEntry.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(noEntry.constFirst().contains(warning), qPrintable(noEntry.constFirst()));
}

void FeedReadingTest::feedAddress_data()
{
    QTest::addColumn<QString>("updateUrl");
    QTest::addColumn<int>("hostType");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("isHttps");

    // The built-in addresses carry the port explicitly, and the result is compared as text, so an
    // equivalent address without :443 would fail.
    const QString primary = QStringLiteral("https://%1:443/SoftwareReleaseS.xml").arg(kPrimaryUpdateHost);
    const QString alternative = QStringLiteral("https://%1:443/SoftwareReleaseS.xml").arg(kAlternativeUpdateHost);
    const QString given = QStringLiteral("https://feeds.example.org:8443/Release.xml?channel=beta");
    const QString capitals = QStringLiteral("HTTPS://Feeds.Example.org/Release.xml");
    const QString mixed = QStringLiteral("hTtPs://feeds.example.org/Release.xml");
    const QString plain = QStringLiteral("http://feeds.example.org/Release.xml");
    const QString oneSlash = QStringLiteral("https:/feeds.example.org/Release.xml");

    // A given address wins over the host type and is returned as written, with capitals, port and
    // query untouched.
    QTest::newRow("given https address, host type 1") << given << 1 << given << true;
    QTest::newRow("given address in capitals") << capitals << 0 << capitals << true;
    QTest::newRow("given address in mixed case") << mixed << 0 << mixed << true;
    QTest::newRow("given plain http address") << plain << 1 << plain << false;
    QTest::newRow("given address without https://") << oneSlash << 0 << oneSlash << false;
    QTest::newRow("empty address, host type 0") << QString("") << 0 << primary << true;
    QTest::newRow("empty address, host type 1") << QString("") << 1 << alternative << true;
    // Type 1 alone selects the alternative host. The values 0, 2 and -1 all fall back to the
    // primary one.
    QTest::newRow("empty address, host type 2") << QString("") << 2 << primary << true;
    QTest::newRow("empty address, host type -1") << QString("") << -1 << primary << true;
    // A null address is treated like an empty one, so callers need not tell them apart.
    QTest::newRow("null address, host type 1") << QString() << 1 << alternative << true;
}

void FeedReadingTest::feedAddress()
{
    QFETCH(QString, updateUrl);
    QFETCH(int, hostType);
    QFETCH(QString, url);
    QFETCH(bool, isHttps);

    const FeedAddress address = FeedAddress::choose(updateUrl, hostType);
    QCOMPARE(address.url, url);
    QCOMPARE(address.isHttps, isHttps);
}

void FeedReadingTest::databaseAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("feedScheme");
    QTest::addColumn<bool>("accepted");
    // Each entry of the shared table becomes one row, so a new case is added in the table and not
    // here.
    for (const DatabaseAddressCase &row : databaseAddressTable())
        QTest::newRow(row.name) << row.url << row.feedScheme << row.accepted;
}

// The address a feed names is taken only as the rule says, for the scheme the feed came over; a
// refused one is named in a warning and nothing is downloaded.
void FeedReadingTest::databaseAddress()
{
    QFETCH(QString, url);
    QFETCH(QString, feedScheme);
    QFETCH(bool, accepted);

    const QString feedUrl = feedScheme == QLatin1String("file")
            ? QStringLiteral("file:///srv/feeds/SoftwareReleaseS.xml")
            : feedScheme + QStringLiteral("://127.0.0.1:9/SoftwareReleaseS.xml");
    // Without a target folder a download cannot start, so no case reaches the network.
    UpdateIconDbProbe worker(QString(), feedUrl, 0);
    // Version 12 is newer than the installed 0, so the address rule alone decides whether the
    // offer is taken.
    QXmlStreamReader reader(feedText(12, 3, url));
    LogCapture log(LogCapture::AllThreads);
    worker.parseOnlineDbInfo(&reader);

    QCOMPARE(worker.downloadUrl(), accepted ? url : QString());
    // The trailing " (" proves that the address is logged to its end, and leaves the reason in the
    // brackets open.
    const QString refusal = QStringLiteral("database address refused: ") + url + QStringLiteral(" (");
    QCOMPARE(log.hasWarning(refusal), !accepted);
    // The count catches a refusal that is logged twice, which the check above would let through.
    QCOMPARE(log.warnings().filter(QStringLiteral("database address refused")).size(), accepted ? 0 : 1);
}

QTEST_GUILESS_MAIN(FeedReadingTest)
#include "tst_feedreading.moc"
