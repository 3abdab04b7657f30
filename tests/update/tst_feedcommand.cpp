// SPDX-License-Identifier: MIT
// "icondb feed" on the sample databases: the feed it writes is well-formed, offers the file's own
// numbers and digest through the library's own feed walk, and passes --check; a feed with another
// version or digest, or one that is not the library's, fails --check.
#include "AppFolder.h"
#include "FileSha256.h"
#include "FixtureNames.h"
#include "IconDbVersions.h"
#include "LogCapture.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "UpdateIconDbProbe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// The & must be escaped in the feed and come back plain when it is read, so comparing with this
// constant covers both directions.
const QString kUrl = QStringLiteral("https://cdn.example.com/icons/deviceicon_dl_v2.db?a=1&b=2");

ToolRun runTool(const QStringList &arguments)
{
    return ToolRun::run(QStringLiteral(ICONDB_TOOL), arguments);
}

// The order matters: the tests that need a single database take index 0, the one in the built
// application folder.
QStringList sampleDatabases()
{
    const QString built = AppFolder::builtAppDir();
    return {built + QLatin1Char('/') + FixtureNames::shippedDb(),
            built + QStringLiteral("/../sample-update/") + FixtureNames::downloadedDb()};
}
}

// Qt Test calls each _data slot first and then the slot of the same name once per row;
// wrongCommandLines() has no rows and runs once.
class FeedCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void writtenFeedOffersTheFile_data();
    void writtenFeedOffersTheFile();
    void checkFindsDisagreements_data();
    void checkFindsDisagreements();
    void wrongCommandLines();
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
    // atEnd() also becomes true on a parse error, so the loop ends for a broken feed too and
    // hasError() tells the two apart.
    while (!whole.atEnd())
        whole.readNext();
    QVERIFY2(!whole.hasError(), qPrintable(whole.errorString()));

    // The library's own walk finds the offer: the file's numbers, the address, its digest.
    UpdateIconDbProbe worker(QString(), QString(), 0);
    // The worker has no target folder, so the walk can record the offer but not start fetching it.
    QXmlStreamReader reader(TestFiles::readFile(feed));
    LogCapture log(LogCapture::AllThreads);
    worker.parseOnlineDbInfo(&reader);
    // Neither number can be -1 in a good feed, so a value left unset shows up in the comparisons.
    int version = -1;
    int styleVersion = -1;
    worker.getOnlineDbVersion(&version, &styleVersion);
    const IconDbVersions holds = IconDbVersions::readFile(db);
    // A walk that finds no offer leaves the version at 0. If the file's version were 0 as well,
    // the comparison would pass and prove nothing.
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
    // The number comes from the file itself, so the rows keep working when the sample database is
    // replaced.
    const QByteArray shipped = QString::number(IconDbVersions::readFile(sampleDatabases().at(0)).version).toLatin1();
    // With a shipped version of 12, the feed is changed to announce 17 and the output must name
    // 17.
    QTest::newRow("wrong version") << "<version>" + shipped + "</version>"
                                   << "<version>" + QByteArray::number(shipped.toInt() + 5) + "</version>"
                                   << "the feed announces version " + QString::number(shipped.toInt() + 5);
    // The extra 0 makes the digest 65 characters long. The expected text stops right after that 0,
    // so it doesn't depend on the digest of the database.
    QTest::newRow("wrong digest") << QByteArray("<sha256>") << QByteArray("<sha256>0")
                                  << QStringLiteral("the feed's sha256 0");
    // This replaces the opening tag; checkFindsDisagreements() renames the closing tag to match.
    QTest::newRow("no digest") << QByteArray("<sha256>") << QByteArray("<ignored>")
                               << QStringLiteral("the feed gives no <sha256>");
    QTest::newRow("another product") << QByteArray("com.torvik.deviceicon") << QByteArray("com.torvik.other")
                                     << QStringLiteral("has no entry for com.torvik.deviceicon");
    // The number is still there but wrapped in a child element, which must be reported instead of
    // being read as the version.
    QTest::newRow("element in a version")
            << "<version>" + shipped + "</version>"
            << "<version><b>" + shipped + "</b></version>" << QStringLiteral("is not understood");
}

void FeedCommandTest::checkFindsDisagreements()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, problem);
    const QString db = sampleDatabases().at(0);
    QTemporaryDir out;
    const QString feed = out.filePath(QStringLiteral("feed.xml"));
    QCOMPARE(runTool({QStringLiteral("feed"), db, kUrl, QStringLiteral("-o"), feed}).exitCode, 0);
    QByteArray text = TestFiles::readFile(feed);
    // replace() does nothing when the text is missing, and the feed would then be checked
    // unchanged. This points to the outdated row instead.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    // Without this the tags would no longer pair up, and the check would meet broken XML instead
    // of a feed that lacks a digest.
    if (to == "<ignored>")
        text.replace("</sha256>", "</ignored>");
    QVERIFY(TestFiles::writeFile(feed, text));

    const ToolRun check = runTool({QStringLiteral("feed"), QStringLiteral("--check"), feed, db});
    // 1 stands for a feed that disagrees with the file; a wrong command line gives 2.
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.output.contains(problem), qPrintable(check.output));
}

void FeedCommandTest::wrongCommandLines()
{
    QTemporaryDir out;
    const QString notADb = out.filePath(QStringLiteral("not.db"));
    QVERIFY(TestFiles::writeFile(notADb, "text"));
    // The command line is in order here and the file's content is at fault, hence 1. The next two
    // calls are wrong in their arguments and give 2: one lacks the address, the other combines
    // --check with -o.
    QCOMPARE(runTool({QStringLiteral("feed"), notADb, kUrl}).exitCode, 1);
    QCOMPARE(runTool({QStringLiteral("feed"), sampleDatabases().at(0)}).exitCode, 2);
    QCOMPARE(runTool({QStringLiteral("feed"), QStringLiteral("--check"), QStringLiteral("-o"), notADb, notADb,
                      sampleDatabases().at(0)})
                     .exitCode,
             2);
}

// Runs without a GUI application, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(FeedCommandTest)
#include "tst_feedcommand.moc"
