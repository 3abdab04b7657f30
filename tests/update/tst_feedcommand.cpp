// SPDX-License-Identifier: MIT
// "icondb feed" on the sample databases: the feed it writes is well-formed, offers the file's own
// numbers and digest through the library's own feed walk, and passes --check; a feed with another
// version or digest, or one that is not the library's, fails --check. It writes no feed for an address
// the library refuses, and --check --online fetches the address as the update does.
#include "AppFolder.h"
#include "DatabaseAddressTable.h"
#include "FileSha256.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconDbVersions.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"
#include "ToolRun.h"
#include "UpdateIconDbProbe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// The & in the query has to be escaped inside XML. Written raw, it would fail the well-formedness
// test, and escaped wrongly it would not come back equal from the library's walk.
const QString kUrl = QStringLiteral("https://cdn.example.com/icons/deviceicon_dl_v2.db?a=1&b=2");

ToolRun runTool(const QStringList &arguments)
{
    return ToolRun::run(QStringLiteral(ICONDB_TOOL), arguments);
}

// The order matters, because tests pick by index: at(0) is the shipped database and at(1) the
// downloaded one.
QStringList sampleDatabases()
{
    const QString built = AppFolder::builtAppDir();
    return {built + QLatin1Char('/') + FixtureNames::shippedDb(),
            built + QStringLiteral("/../sample-update/") + FixtureNames::downloadedDb()};
}
}

// QtTest calls each _data() slot first and then runs the slot of the same name once per row, so
// column names and types must match the QFETCH lines. Only wrongCommandLines() has no rows. Each
// test works in its own QTemporaryDir, so no feed file is carried from one row to the next.
class FeedCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void writtenFeedOffersTheFile_data();
    void writtenFeedOffersTheFile();
    void checkFindsDisagreements_data();
    void checkFindsDisagreements();
    void wrongCommandLines();
    void addressRule_data();
    void addressRule();
    void onlineCheck_data();
    void onlineCheck();
};

void FeedCommandTest::writtenFeedOffersTheFile_data()
{
    QTest::addColumn<QString>("db");
    for (const QString &db : sampleDatabases())
        QTest::newRow(qPrintable(QFileInfo(db).fileName())) << db;
}

void FeedCommandTest::writtenFeedOffersTheFile()
{
    QFETCH(QString, db);
    QTemporaryDir out;
    const QString feed = out.filePath(QStringLiteral("SoftwareReleaseS.xml"));
    const ToolRun write = runTool({QStringLiteral("feed"), db, kUrl, QStringLiteral("-o"), feed});
    QVERIFY2(write.exitCode == 0, qPrintable(write.errors));

    // Well-formed as a whole.
    QXmlStreamReader whole(TestFiles::readFile(feed));
    // atEnd() also turns true on a parse error, so the loop ends for a broken feed too; hasError()
    // then tells the two endings apart.
    while (!whole.atEnd())
        whole.readNext();
    QVERIFY2(!whole.hasError(), qPrintable(whole.errorString()));

    // The library's own walk finds the offer: the file's numbers, the address, its digest.
    UpdateIconDbProbe worker(QString(), QString(), 0);
    // A second reader is needed because the first has been read to its end. The worker gets the
    // feed straight from this reader, so it needs neither a feed address nor a target folder.
    QXmlStreamReader reader(TestFiles::readFile(feed));
    LogCapture log(LogCapture::AllThreads);
    worker.parseOnlineDbInfo(&reader);
    // -1 is a start value that no good feed yields: if the walk finds no offer and the numbers
    // stay untouched, the version comparison fails.
    int version = -1;
    int styleVersion = -1;
    worker.getOnlineDbVersion(&version, &styleVersion);
    const IconDbVersions holds = IconDbVersions::readFile(db);
    // Without this, a database read as version -1 would equal the untouched start value and the
    // comparison would prove nothing.
    QVERIFY(holds.version > 0);
    QCOMPARE(version, holds.version);
    QCOMPARE(styleVersion, holds.styleVersion);
    QCOMPARE(worker.downloadUrl(), kUrl);
    QString error;
    QCOMPARE(worker.offeredSha256(), FileSha256::ofFile(db, &error));

    const ToolRun check = runTool({QStringLiteral("feed"), QStringLiteral("--check"), feed, db});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output + check.errors));
    // Without -o, the same feed on standard output.
    QCOMPARE(runTool({QStringLiteral("feed"), db, kUrl}).output.toUtf8(), TestFiles::readFile(feed));
}

void FeedCommandTest::checkFindsDisagreements_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("problem");
    // The number is read from the sample rather than written here, so the rows stay right when the
    // sample changes. If it were 3, the first row would turn <version>3</version> into
    // <version>8</version> and expect "the feed announces version 8".
    const QByteArray shipped = QString::number(IconDbVersions::readFile(sampleDatabases().at(0)).version).toLatin1();
    QTest::newRow("wrong version") << "<version>" + shipped + "</version>"
                                   << "<version>" + QByteArray::number(shipped.toInt() + 5) + "</version>"
                                   << "the feed announces version " + QString::number(shipped.toInt() + 5);
    // Puts one character in front of the digest, so it is too long and differs even when the true
    // digest itself begins with 0.
    QTest::newRow("wrong digest") << QByteArray("<sha256>") << QByteArray("<sha256>0")
                                  << QStringLiteral("the feed's sha256 0");
    // Renames only the opening tag; the test renames the closing one to match, as otherwise the
    // feed would fail for being malformed and not for lacking a digest.
    QTest::newRow("no digest") << QByteArray("<sha256>") << QByteArray("<ignored>")
                               << QStringLiteral("the feed gives no <sha256>");
    QTest::newRow("another product") << QByteArray("com.torvik.deviceicon") << QByteArray("com.torvik.other")
                                     << QStringLiteral("has no entry for com.torvik.deviceicon");
    // The digits stay correct but sit in a child element, so the check must report a version it
    // cannot read, not a wrong one.
    QTest::newRow("element in a version")
            << "<version>" + shipped + "</version>"
            << "<version><b>" + shipped + "</b></version>" << QStringLiteral("is not understood");
}

void FeedCommandTest::checkFindsDisagreements()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, problem);
    // Must be the same sample whose version the data rows were built from.
    const QString db = sampleDatabases().at(0);
    QTemporaryDir out;
    const QString feed = out.filePath(QStringLiteral("feed.xml"));
    QCOMPARE(runTool({QStringLiteral("feed"), db, kUrl, QStringLiteral("-o"), feed}).exitCode, 0);
    QByteArray text = TestFiles::readFile(feed);
    // If the tool's wording changed and the text to replace were gone, the feed would stay
    // correct; this stops the row here instead of at a puzzling exit code.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    if (to == "<ignored>")
        text.replace("</sha256>", "</ignored>");
    QVERIFY(TestFiles::writeFile(feed, text));

    const ToolRun check = runTool({QStringLiteral("feed"), QStringLiteral("--check"), feed, db});
    // Exit code 1 stands for a feed or file that fails, 2 for a command line that is refused; the
    // tests below rely on the same split.
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.output.contains(problem), qPrintable(check.output));
}

void FeedCommandTest::wrongCommandLines()
{
    QTemporaryDir out;
    const QString notADb = out.filePath(QStringLiteral("not.db"));
    QVERIFY(TestFiles::writeFile(notADb, "text"));
    QCOMPARE(runTool({QStringLiteral("feed"), notADb, kUrl}).exitCode, 1);
    QCOMPARE(runTool({QStringLiteral("feed"), sampleDatabases().at(0)}).exitCode, 2);
    // -o takes the first notADb as its value, which leaves a feed and a database, the two operands
    // --check wants. So it is the pairing of -o with --check that is refused.
    QCOMPARE(runTool({QStringLiteral("feed"), QStringLiteral("--check"), QStringLiteral("-o"), notADb, notADb,
                      sampleDatabases().at(0)})
                     .exitCode,
             2);
}

void FeedCommandTest::addressRule_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("feedScheme");
    QTest::addColumn<bool>("accepted");
    for (const DatabaseAddressCase &row : databaseAddressTable())
        QTest::newRow(row.name) << row.url << row.feedScheme << row.accepted;
}

// "feed" writes a feed only for an address the library takes from a feed served over that scheme;
// "--check" names the address and judges it by the same rule.
void FeedCommandTest::addressRule()
{
    QFETCH(QString, url);
    QFETCH(QString, feedScheme);
    QFETCH(bool, accepted);
    const QString db = sampleDatabases().at(1);
    QTemporaryDir out;
    const QString feed = out.filePath(QStringLiteral("feed.xml"));
    // Both the write and the check get this scheme, so that they judge the address by the same
    // rule.
    const QStringList scheme{QStringLiteral("--feed-scheme"), feedScheme};

    const ToolRun write = runTool(QStringList{QStringLiteral("feed"), db, url, QStringLiteral("-o"), feed} + scheme);
    QCOMPARE(write.exitCode, accepted ? 0 : 2);
    // The folder is new for each row, so a feed found here can only come from this run; a refused
    // address must leave no file behind.
    QCOMPARE(QFileInfo::exists(feed), accepted);
    if (!accepted) {
        // One line break means one line of message, which must quote the address.
        QCOMPARE(write.errors.count(QLatin1Char('\n')), 1);
        QVERIFY2(write.errors.contains(QStringLiteral("\"%1\"").arg(url)), qPrintable(write.errors));
        // A feed written by hand with that address fails the check.
        const QString placeholder = QStringLiteral("https://127.0.0.1:9/placeholder.db");
        QCOMPARE(runTool({QStringLiteral("feed"), db, placeholder, QStringLiteral("-o"), feed}).exitCode, 0);
        // The placeholder holds no character that XML escapes, so its plain bytes can be found in
        // the feed. The address put in its place may hold some, and is escaped to keep the feed
        // well-formed.
        QVERIFY(TestFiles::writeFile(
                feed, TestFiles::readFile(feed).replace(placeholder.toUtf8(), url.toHtmlEscaped().toUtf8())));
    }
    const ToolRun check = runTool(QStringList{QStringLiteral("feed"), QStringLiteral("--check"), feed, db} + scheme);
    QCOMPARE(check.exitCode, accepted ? 0 : 1);
    // The address is named unescaped on the first line, whether it is accepted or not.
    QVERIFY2(check.output.startsWith(QStringLiteral("%1 names %2\n").arg(feed, url)), qPrintable(check.output));
    QCOMPARE(check.output.contains(QStringLiteral("the library refuses the address")), !accepted);
}

void FeedCommandTest::onlineCheck_data()
{
    QTest::addColumn<QString>("path");     // the address the feed names, on the test host
    QTest::addColumn<QString>("problem");  // part of the one problem reported; empty: none
    QTest::newRow("the file") << "/db/v4.db" << QString();
    QTest::newRow("a redirect to the file") << "/old/v4.db" << QString();
    QTest::newRow("404") << "/db/missing.db"
                         << "cannot be fetched: ";
    // %1 and %2 are filled in by the test, since the digest and the host's port are known only
    // when it runs.
    QTest::newRow("another file with the same numbers") << "/db/other.db"
                                                        << "the feed's sha256 %1 is not the sha256 of what %2 serves";
    QTest::newRow("a redirect loop") << "/loop/v4.db"
                                     << "too many redirects";
    // The "1 s" follows from the --timeout 1 the test passes; change both together.
    QTest::newRow("a stall") << "/db/stalled.db"
                             << "cannot be fetched: no data received for 1 s";
    // An empty path makes the test build an address on a port where nothing listens.
    QTest::newRow("a closed port") << QString() << "cannot be fetched: ";
}

// --online fetches the named address as the update would and accepts only exactly DB. The host
// serves plain http (the feed said to be served over http): the tool is a process of its own, and
// only the test process could trust the test CA, so TLS itself is left to the update's own tests.
void FeedCommandTest::onlineCheck()
{
    QFETCH(QString, path);
    QFETCH(QString, problem);
    const QString db = sampleDatabases().at(1);
    const IconDbVersions holds = IconDbVersions::readFile(db);
    QTemporaryDir out;
    const QString other = out.filePath(QStringLiteral("other.db"));
    // Same version numbers but other content, so only the digest can tell this file from the one
    // the feed describes.
    QVERIFY(FixtureDb::write(other, FixtureDb::standard(holds.version, holds.styleVersion)));
    QCOMPARE(IconDbVersions::readFile(other), holds);

    TestUpdateHost host;
    QVERIFY(host.start());
    host.setRoute(QStringLiteral("/db/v4.db"), TestUpdateHost::Answer::file(db));
    host.setRoute(QStringLiteral("/db/other.db"), TestUpdateHost::Answer::file(other));
    TestUpdateHost::Answer moved = TestUpdateHost::Answer::bytes(QByteArray(), 302);
    moved.headers.append(qMakePair(QByteArray("Location"), host.url(QStringLiteral("/db/v4.db")).toUtf8()));
    host.setRoute(QStringLiteral("/old/v4.db"), moved);
    TestUpdateHost::Answer loop = TestUpdateHost::Answer::bytes(QByteArray(), 302);
    // Points back at its own path, so following it never ends unless the tool limits redirects.
    // This Location is relative, while the one above is a full address.
    loop.headers.append(qMakePair(QByteArray("Location"), QByteArray("/loop/v4.db")));
    host.setRoute(QStringLiteral("/loop/v4.db"), loop);
    TestUpdateHost::Answer stalled = TestUpdateHost::Answer::file(db);
    // The host sends 100 bytes and then keeps the connection open in silence, so only the tool's
    // timeout can end the fetch.
    stalled.stallAfterBytes = 100;
    host.setRoute(QStringLiteral("/db/stalled.db"), stalled);
    const QString url = path.isEmpty()
            ? QStringLiteral("http://127.0.0.1:%1/db/v4.db").arg(TestUpdateHost::closedPort())
            : host.url(path);

    const QString feed = out.filePath(QStringLiteral("feed.xml"));
    const QStringList scheme{QStringLiteral("--feed-scheme"), QStringLiteral("http")};
    // Must succeed in every row, also where the address serves nothing: writing a feed does not
    // depend on what the address answers.
    QCOMPARE(runTool(QStringList{QStringLiteral("feed"), db, url, QStringLiteral("-o"), feed} + scheme).exitCode, 0);
    const ToolRun check =
            runTool(QStringList{QStringLiteral("feed"), QStringLiteral("--check"), feed, db, QStringLiteral("--online"),
                                QStringLiteral("--timeout"), QStringLiteral("1")}
                    + scheme);
    const QStringList lines = check.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line naming the address and one verdict; a second problem reported for the same fault
    // would fail here.
    QVERIFY2(lines.size() == 2, qPrintable(check.output + check.errors));
    QCOMPARE(lines.at(0), QStringLiteral("%1 names %2").arg(feed, url));
    if (problem.isEmpty()) {
        QCOMPARE(check.exitCode, 0);
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("%1 offers what it serves, %2: ").arg(feed, db)),
                 qPrintable(lines.at(1)));
    } else {
        QString error;
        // Only the row with another file has placeholders. The expected digest is that of db,
        // which the feed announces, not that of the file served.
        if (problem.contains(QLatin1String("%1")))
            problem = problem.arg(QString::fromLatin1(FileSha256::ofFile(db, &error)), url);
        QCOMPARE(check.exitCode, 1);
        QVERIFY2(lines.at(1).contains(problem), qPrintable(lines.at(1)));
    }
    // Each fetch asks as the update does.
    for (const TestUpdateHost::Request &request : host.requests())
        QCOMPARE(request.header("User-Agent"), QByteArray("Device Icon DB Update"));
}

// A QCoreApplication is enough, as nothing here draws; the test host needs an application object
// for its thread to work.
QTEST_GUILESS_MAIN(FeedCommandTest)
#include "tst_feedcommand.moc"
