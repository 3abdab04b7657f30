// SPDX-License-Identifier: MIT
// The update of one instance against the local test update host as ordinary web servers set it up:
// versions that are not newer, redirections, versioned file names, addresses and digests the
// library refuses, and servers that fail. In every case teardown stays short, a failure is one
// warning with its cause, and a database in play is only ever replaced by a newer valid one.
#include "AppFolder.h"
#include "DownloadState.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconStyle.h"
#include "LogCapture.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"
#include "UpdateIconDb.h"
#include "WaitWithoutEvents.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSslError>
#include <QtTest>

#include <memory>

namespace {
// Upper bound for destroying the instance after its check has ended; update() times only
// db.reset() against it.
const int kTeardownLimitMs = 2000;
// Matched against the library's log text. The two not-newer rows download nothing and warn
// nothing, so this line is what ends their wait in update(), and it must follow the library's
// wording.
const QString kNotNewer = QStringLiteral("not newer, no download");

// A value picks the host in hostOf(), the routes in offer() and the accepted errors in
// certificateErrorsOf(). A new one needs a row in update_data() to run at all; without its own
// branches it gets the trusted TLS host and the plain offer of version 7.
enum class Case
{
    SameVersion,
    OlderVersion,
    FeedMovedSameHost,
    FeedFoundOnOtherHostName,
    DatabaseRedirected,
    VersionedFileName,
    MatchingSha256,
    FeedRedirectedToHttp,
    DatabaseRedirectedToHttp,
    DatabaseRedirectedToFile,
    FeedRedirectLoop,
    FiveFeedRedirects,
    SixFeedRedirects,
    HttpDatabaseAfterHttpsFeed,
    MismatchingSha256,
    StagedOlderThanAnnounced,
    FeedNotWellFormed,
    FeedNotUnderstood,
    FeedTooLarge,
    FeedUnavailable,
    DatabaseMissing,
    UntrustedCertificate,
    ExpiredCertificate,
    HostNameMismatch,
};

// The location goes out unchanged, so a case can send an absolute address or a bare path. The body
// is neither a feed nor a database, so an update can succeed only by following the header.
TestUpdateHost::Answer redirect(int status, const QString &location)
{
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes("moved", status);
    answer.headers.append({"Location", location.toUtf8()});
    return answer;
}

// QByteArray::replace() edits in place, hence the copy. A feed without the closing tag comes back
// unchanged, that is, without a digest.
QByteArray withSha256(const QByteArray &feed, const QByteArray &digestHex)
{
    QByteArray changed = feed;
    return changed.replace("</software>", "<sha256>" + digestHex + "</sha256></software>");
}

// Gives lower-case digits; the matching case turns them to upper case itself.
QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The errors a TLS stack may name for a refused certificate, as Qt's codes: the wording differs
// between stacks (OpenSSL calls the self-signed certificate so, Windows' Schannel says its root is
// not trusted), the code of each does not.
QList<QSslError::SslError> certificateErrorsOf(Case kind)
{
    switch (kind) {
    case Case::UntrustedCertificate:
        return {QSslError::SelfSignedCertificate, QSslError::CertificateUntrusted};
    case Case::ExpiredCertificate:
        return {QSslError::CertificateExpired};
    case Case::HostNameMismatch:
        return {QSslError::HostNameMismatch};
    // The empty list tells update() to skip the check of the error codes.
    default:
        return {};
    }
}

// True when the warning names the certificate errors by one of the codes.
bool namesCertificateError(const QString &warning, const QList<QSslError::SslError> &codes)
{
    // The codes are alternatives, one match is enough. The error text must follow the prefix
    // directly, so an accepted error named second in the warning does not count. Qt supplies the
    // expected wording itself, which keeps the test independent of it.
    for (const QSslError::SslError code : codes) {
        if (warning.contains(QStringLiteral("certificate errors: ") + QSslError(code).errorString()))
            return true;
    }
    return false;
}
}

// Lets QTest carry the enum through addColumn() and QFETCH(). The macro has to stand outside the
// unnamed namespace and before the first use as a column type.
Q_DECLARE_METATYPE(Case)

class UpdateFromHostTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void update_data();
    void update();

private:
    // Sets the routes of the case up and returns the feed address the instance is given.
    QString offer(Case kind);
    // The host whose feed address the instance gets; a case may set up routes on m_plain besides.
    TestUpdateHost &hostOf(Case kind);
    int databaseRequests() const;

    // The hosts run for the whole test, so routes and recorded requests outlive a row until
    // offer() clears them.
    TestUpdateHost m_plain{TestUpdateHost::Plain};
    TestUpdateHost m_tls{TestUpdateHost::TrustedTls};
    TestUpdateHost m_untrusted{TestUpdateHost::UntrustedTls};
    TestUpdateHost m_expired{TestUpdateHost::ExpiredTls};
    // Versions 6, 7 and 5, all style 2. The first is the downloaded database at the start of a
    // row, above the shipped version 5.
    QByteArray m_inPlay;
    QByteArray m_newer;
    QByteArray m_olderThanInPlay;
};

void UpdateFromHostTest::initTestCase()
{
    // Redirects Qt's standard paths to test locations, so it comes before the first instance is
    // made.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_plain.start());
    QVERIFY2(m_tls.start(), "TLS test host could not start (openssl missing?)");
    QVERIFY(m_untrusted.start());
    QVERIFY(m_expired.start());
    m_inPlay = FixtureDb::databaseBytes(FixtureDb::standard(6, 2));
    m_newer = FixtureDb::databaseBytes(FixtureDb::standard(7, 2));
    m_olderThanInPlay = FixtureDb::databaseBytes(FixtureDb::standard(5, 2));
    // An empty fixture would weaken the byte comparison in update(), because a missing file reads
    // as empty too.
    QVERIFY(!m_inPlay.isEmpty() && !m_newer.isEmpty() && !m_olderThanInPlay.isEmpty());
}

// The redirect-count cases run on plain HTTP, where no step can be refused as a move from https to
// http. The other-host-name case does too, since the TLS certificate does not fit "localhost". The
// host name mismatch uses the trusted host, which leaves the name as the only thing wrong.
TestUpdateHost &UpdateFromHostTest::hostOf(Case kind)
{
    switch (kind) {
    case Case::FeedFoundOnOtherHostName:
    case Case::FeedRedirectLoop:
    case Case::FiveFeedRedirects:
    case Case::SixFeedRedirects:
    case Case::FeedUnavailable:
        return m_plain;
    case Case::UntrustedCertificate:
        return m_untrusted;
    case Case::ExpiredCertificate:
        return m_expired;
    default:
        return m_tls;
    }
}

// Works in three steps: clear what earlier rows left, set up a complete offer of version 7, then
// change only what the case is about. What a case does not touch would therefore update normally.
QString UpdateFromHostTest::offer(Case kind)
{
    TestUpdateHost &host = hostOf(kind);
    // Clears the four hosts, not just the one in use, because some cases also put routes on
    // m_plain. A path introduced by a new case belongs in this list, or its route stays for later
    // rows.
    for (TestUpdateHost *each : {&m_plain, &m_tls, &m_untrusted, &m_expired}) {
        for (const QString path : {"/SoftwareReleaseS.xml", "/moved.xml", "/db/deviceicon_dl.db",
                                   "/db/deviceicon_dl_v7.db", "/db/moved.db", "/loop.xml"})
            each->removeRoute(path);
        // Covers more than is set up: the longest chain uses hop1 to hop5.
        for (int hop = 1; hop <= 6; ++hop)
            each->removeRoute(QStringLiteral("/hop%1.xml").arg(hop));
        // databaseRequests() counts whatever is recorded, so leftovers would falsify the next row.
        each->clearRequests();
    }
    const QString feedPath = QStringLiteral("/SoftwareReleaseS.xml");
    const QString dbPath = QStringLiteral("/db/") + FixtureNames::downloadedDb();
    // The host serving the feed and the database address in it are separate arguments, so a feed
    // can name a file on another host. The style stays 2.
    const auto serveFeed = [&](TestUpdateHost &on, const QString &path, int version, const QString &dbUrl) {
        on.setRoute(path, TestUpdateHost::Answer::bytes(feedText(version, 2, dbUrl)));
    };
    // Version 7 style 2 beats the 6 style 2 in play. The three certificate cases keep this offer
    // as it is, which leaves the certificate as the only reason to refuse.
    host.setRoute(dbPath, TestUpdateHost::Answer::bytes(m_newer));
    serveFeed(host, feedPath, 7, host.url(dbPath));

    switch (kind) {
    case Case::SameVersion:
        // The newer database stays available, so a download made in spite of the equal version
        // would show in the request count.
        serveFeed(host, feedPath, 6, host.url(dbPath));
        break;
    case Case::OlderVersion:
        // Version 4 is below both the shipped 5 and the downloaded 6.
        serveFeed(host, feedPath, 4, host.url(dbPath));
        break;
    case Case::FeedMovedSameHost:
        host.setRoute(feedPath, redirect(301, host.url(QStringLiteral("/moved.xml"))));
        serveFeed(host, QStringLiteral("/moved.xml"), 7, host.url(dbPath));
        break;
    case Case::FeedFoundOnOtherHostName:
        host.setRoute(feedPath, redirect(302, QStringLiteral("http://localhost:%1/moved.xml").arg(host.port())));
        serveFeed(host, QStringLiteral("/moved.xml"), 7, host.url(dbPath));
        break;
    case Case::DatabaseRedirected:
        // A relative location, resolved against the database address. Both requests lie below
        // /db/, which is why the row expects 2.
        host.setRoute(dbPath, redirect(302, QStringLiteral("/db/moved.db")));
        host.setRoute(QStringLiteral("/db/moved.db"), TestUpdateHost::Answer::bytes(m_newer));
        break;
    case Case::VersionedFileName:
        host.setRoute(QStringLiteral("/db/deviceicon_dl_v7.db"), TestUpdateHost::Answer::bytes(m_newer));
        // Only the address carries the versioned name; update() still looks for the result under
        // the usual downloaded name.
        serveFeed(host, feedPath, 7, host.url(QStringLiteral("/db/deviceicon_dl_v7.db")));
        break;
    case Case::MatchingSha256:
    case Case::MismatchingSha256: {
        // The matching digest is in upper case, so the comparison must ignore case. The
        // mismatching one is a proper digest of another database, so it is refused for its value
        // and not for its form.
        const QByteArray digest = kind == Case::MatchingSha256 ? sha256Hex(m_newer).toUpper() : sha256Hex(m_inPlay);
        host.setRoute(feedPath, TestUpdateHost::Answer::bytes(withSha256(feedText(7, 2, host.url(dbPath)), digest)));
        break;
    }
    case Case::FeedRedirectedToHttp:
        host.setRoute(feedPath, redirect(302, m_plain.url(feedPath)));
        // The plain host holds a complete working offer: following the redirect would install
        // version 7, so only the refusal keeps version 6.
        serveFeed(m_plain, feedPath, 7, m_plain.url(dbPath));
        m_plain.setRoute(dbPath, TestUpdateHost::Answer::bytes(m_newer));
        break;
    case Case::DatabaseRedirectedToHttp:
        // The request to the TLS host counts as 1; following the redirect would add a second on
        // the plain host.
        host.setRoute(dbPath, redirect(302, m_plain.url(dbPath)));
        m_plain.setRoute(dbPath, TestUpdateHost::Answer::bytes(m_newer));
        break;
    case Case::DatabaseRedirectedToFile:
        host.setRoute(dbPath, redirect(302, QStringLiteral("file:///etc/hostname")));
        break;
    case Case::FeedRedirectLoop:
        host.setRoute(feedPath, redirect(302, QStringLiteral("/loop.xml")));
        // The two addresses point at each other, so only the library's own limit ends the request.
        host.setRoute(QStringLiteral("/loop.xml"), redirect(302, feedPath));
        break;
    case Case::FiveFeedRedirects:
    case Case::SixFeedRedirects: {
        // The feed address, then hop1 ... hopN-1, each redirecting to the next; the last one answers.
        const int hops = kind == Case::FiveFeedRedirects ? 5 : 6;
        // For 5 hops the loop makes four redirects, feed to hop1 up to hop3 to hop4, and the one
        // after it leads from hop4 to /moved.xml. For 6 the loop makes five. The two cases sit on
        // either side of the limit: five are followed, the sixth is refused.
        QString from = feedPath;
        for (int hop = 1; hop < hops; ++hop) {
            const QString to = QStringLiteral("/hop%1.xml").arg(hop);
            host.setRoute(from, redirect(302, host.url(to)));
            from = to;
        }
        host.setRoute(from, redirect(302, host.url(QStringLiteral("/moved.xml"))));
        serveFeed(host, QStringLiteral("/moved.xml"), 7, host.url(dbPath));
        break;
    }
    case Case::HttpDatabaseAfterHttpsFeed:
        m_plain.setRoute(dbPath, TestUpdateHost::Answer::bytes(m_newer));
        // The feed itself arrives over https; the http address in it is refused before a request
        // is made, hence 0 downloads.
        serveFeed(host, feedPath, 7, m_plain.url(dbPath));
        break;
    case Case::StagedOlderThanAnnounced:
        // The feed still announces 7 while the file holds 5, below the 6 in play, so the decision
        // has to rest on the file's own version.
        host.setRoute(dbPath, TestUpdateHost::Answer::bytes(m_olderThanInPlay));
        break;
    case Case::FeedNotWellFormed:
        // The bare ampersand in the query makes the XML ill-formed; it would have to be written as
        // an entity.
        host.setRoute(feedPath,
                      TestUpdateHost::Answer::bytes(
                              feedText(7, 2, host.url(dbPath)).replace("</downloadURL>", "?a=1&b=2</downloadURL>")));
        break;
    case Case::FeedNotUnderstood:
        // Well-formed XML, unlike the case before, but with a child element where text is
        // expected, so the warning differs.
        host.setRoute(feedPath,
                      TestUpdateHost::Answer::bytes(
                              feedText(7, 2, host.url(dbPath))
                                      .replace("<version>7</version>", "<version><major>7</major></version>")));
        break;
    case Case::FeedTooLarge: {
        // Announced without a length and then stalled: only reading as it arrives ends this request.
        TestUpdateHost::Answer huge = TestUpdateHost::Answer::bytes(QByteArray(3 * 1024 * 1024, ' '));
        huge.sendContentLength = false;
        // Stalls after 1114112 bytes, 65536 past the limit of 1048576, so the limit is crossed
        // before the data stops.
        huge.stallAfterBytes = 1024 * 1024 + 64 * 1024;
        host.setRoute(feedPath, huge);
        break;
    }
    case Case::FeedUnavailable:
        host.setRoute(feedPath, TestUpdateHost::Answer::bytes("busy", 503));
        break;
    case Case::DatabaseMissing:
        host.removeRoute(dbPath);
        break;
    case Case::HostNameMismatch:
        // Same server and certificate as the trusted cases, addressed by a name the certificate
        // does not cover.
        return QStringLiteral("https://localhost:%1%2").arg(host.port()).arg(feedPath);
    case Case::UntrustedCertificate:
    case Case::ExpiredCertificate:
        break;
    }
    return host.url(feedPath);
}

int UpdateFromHostTest::databaseRequests() const
{
    int count = 0;
    for (const TestUpdateHost *each : {&m_plain, &m_tls, &m_untrusted, &m_expired}) {
        // Adds 1 per request below /db/, whatever the answer was: redirects, a 404 and versioned
        // names count as well.
        for (const auto &request : each->requests())
            count += request.target.startsWith("/db/");
    }
    return count;
}

void UpdateFromHostTest::update_data()
{
    // "installed" means the newer bytes replaced those in play; "downloads" is the number of
    // requests below /db/, not of completed transfers.
    QTest::addColumn<Case>("kind");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("downloads");
    // Part of the one warning the case writes; empty: none.
    QTest::addColumn<QString>("warning");

    QTest::newRow("same version announced") << Case::SameVersion << false << 0 << QString();
    QTest::newRow("older version announced") << Case::OlderVersion << false << 0 << QString();
    QTest::newRow("feed 301 on the same host") << Case::FeedMovedSameHost << true << 1 << QString();
    QTest::newRow("feed 302 to another host name") << Case::FeedFoundOnOtherHostName << true << 1 << QString();
    QTest::newRow("database 302") << Case::DatabaseRedirected << true << 2 << QString();
    QTest::newRow("versioned file name") << Case::VersionedFileName << true << 1 << QString();
    QTest::newRow("matching sha256") << Case::MatchingSha256 << true << 1 << QString();
    // update() fills in the port of the TLS host for %1. The warning must name the address first
    // asked, not the target of the redirect.
    QTest::newRow("feed redirected to http")
            << Case::FeedRedirectedToHttp << false << 0
            << "release feed could not be fetched from https://127.0.0.1:%1/SoftwareReleaseS.xml: redirect refused, it "
               "leads to a less safe address";
    QTest::newRow("database redirected to http") << Case::DatabaseRedirectedToHttp << false << 1
                                                 << "failed: redirect refused, it leads to a less safe address";
    QTest::newRow("database redirected to file:")
            << Case::DatabaseRedirectedToFile << false << 1 << "failed: unsupported address";
    QTest::newRow("feed redirect loop") << Case::FeedRedirectLoop << false << 0
                                        << "redirect refused, too many redirects in a row (or a redirect loop)";
    QTest::newRow("feed through 5 redirects") << Case::FiveFeedRedirects << true << 1 << QString();
    QTest::newRow("feed through 6 redirects") << Case::SixFeedRedirects << false << 0 << "too many redirects in a row";
    QTest::newRow("http database after an https feed")
            << Case::HttpDatabaseAfterHttpsFeed << false << 0 << "database address refused: http://127.0.0.1:";
    QTest::newRow("mismatching sha256") << Case::MismatchingSha256 << false << 1
                                        << "downloaded database not taken: SHA-256 digest";
    QTest::newRow("staged file older than the one in play") << Case::StagedOlderThanAnnounced << false << 1
                                                            << "the feed announces version 7 style 2, the file holds "
                                                               "version 5 style 2: not taken, version 5 style 2 is "
                                                               "older than the version 6 style 2 in use";
    QTest::newRow("feed not well-formed")
            << Case::FeedNotWellFormed << false << 0 << "release feed is not well-formed XML: ";
    QTest::newRow("feed with an element for a version")
            << Case::FeedNotUnderstood << false << 0 << "release feed not understood: Expected character data.";
    QTest::newRow("feed larger than 1 MiB")
            << Case::FeedTooLarge << false << 0 << "the answer is larger than 1048576 bytes";
    QTest::newRow("feed 503") << Case::FeedUnavailable << false << 0 << "Service Unavailable";
    // The request reaches the host before it fails, so it counts as 1.
    QTest::newRow("database 404") << Case::DatabaseMissing << false << 1 << "failed: Error transferring";
    // The certificate cases check the errors named by their codes (certificateErrorsOf()).
    QTest::newRow("untrusted certificate") << Case::UntrustedCertificate << false << 0 << "certificate errors: ";
    QTest::newRow("expired certificate") << Case::ExpiredCertificate << false << 0 << "certificate errors: ";
    QTest::newRow("host name mismatch") << Case::HostNameMismatch << false << 0 << "certificate errors: ";
}

void UpdateFromHostTest::update()
{
    QFETCH(Case, kind);
    QFETCH(bool, installed);
    QFETCH(int, downloads);
    QFETCH(QString, warning);
    // Checked first because arg() on a text without a place marker makes Qt print a warning of its
    // own.
    if (warning.contains(QLatin1String("%1")))
        warning = warning.arg(m_tls.port());

    // A fresh folder per row with version 5 shipped and 6 downloaded. Files and routes must be in
    // place before the instance is made, as its check may begin at once.
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    QVERIFY(TestFiles::writeFile(folder.downloadedDbPath(), m_inPlay));
    const QString feed = offer(kind);

    // Begins before the instance exists, so that early messages and those of other threads are
    // caught.
    LogCapture log(LogCapture::AllThreads);
    // Held by pointer so that its destruction can be timed below. The probe and the worker refer
    // to this instance and must not be used after the reset.
    auto db = std::make_unique<TalCServerIconDB>(folder.appDir(), folder.downloadDir(), IconStyle::Light, feed, 0);
    TalCServerIconDBProbe probe(*db);
    QVERIFY(probe.worker());
    UpdateIconDb *worker = probe.worker();
    // The check is over once the download has ended, the decision said no, or the warning came.
    const bool ended = waitWithoutEvents([&] {
        const QStringList lines = log.lines();
        // Three ways to end: installs reach Finished, the not-newer rows log their decision, and
        // failures are known by their expected warning. If none comes, the check after the wait
        // prints what was logged instead.
        return worker->downloadState() == DownloadState::Finished || !lines.filter(kNotNewer).isEmpty()
                || (!warning.isEmpty() && log.hasWarning(warning));
    });
    QVERIFY2(ended, qPrintable(log.warnings().join(QLatin1Char('\n'))));

    QElapsedTimer teardown;
    teardown.start();
    db.reset();
    const qint64 teardownMs = teardown.elapsed();
    qInfo("teardown took %lld ms", teardownMs);
    QVERIFY2(teardownMs < kTeardownLimitMs, qPrintable(QStringLiteral("teardown took %1 ms").arg(teardownMs)));

    // Compared after teardown, because a replacement can be completed only once the instance has
    // closed its own connection to the old file, as on Windows. Whole files are compared, so a
    // partial write shows too.
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), installed ? m_newer : m_inPlay);
    QCOMPARE(databaseRequests(), downloads);
    if (warning.isEmpty()) {
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warnings().join(QLatin1Char('\n'))));
    } else {
        QVERIFY2(log.hasWarning(warning), qPrintable(log.warnings().join(QLatin1Char('\n'))));
        // A failure may be told only once; this also guarantees the first element read for the
        // certificate rows, as a failed QCOMPARE leaves the function.
        QCOMPARE(log.warnings().size(), 1);
    }
    const QList<QSslError::SslError> certificateErrors = certificateErrorsOf(kind);
    if (!certificateErrors.isEmpty())
        QVERIFY2(namesCertificateError(log.warnings().constFirst(), certificateErrors),
                 qPrintable(log.warnings().constFirst()));
    if (kind == Case::SameVersion || kind == Case::OlderVersion)
        QCOMPARE(log.lines().filter(kNotNewer).size(), 1);
    if (downloads > 0) {
        // The database is asked for after the feed, so the last request on the feed's host is a
        // database request in the rows that get here.
        const TestUpdateHost::Request request = hostOf(kind).requests().constLast();
        QCOMPARE(request.header("User-Agent"), QByteArray("Device Icon DB Update"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    }
}

// Runs with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(UpdateFromHostTest)
#include "tst_updatefromhost.moc"
