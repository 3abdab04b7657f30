// SPDX-License-Identifier: MIT
// The whole update through the C interface, driven by a host without Qt (iconhost) against the
// local test update host: the feed, the download into the staging folder, the installation at
// teardown, the next start on the new file, and teardown while the network misbehaves.
#include "AppFolder.h"
#include "CacheLayout.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconHostRun.h"
#include "PlantedFiles.h"
#include "TestCertificates.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Builds a database and returns its bytes, ready to be served or written. A given extra model
// comes with an icon of its own: databaseBytes(7, "new-1") can answer new-1 with a picture that
// the standard content lacks, and that shows later which database a run has opened.
QByteArray databaseBytes(int version, const QString &extraModel = QString())
{
    IconDbContent content = FixtureDb::standard(version, 2);
    if (!extraModel.isEmpty()) {
        content.models << qMakePair(extraModel, QStringLiteral("ic_new"));
        content.icons << qMakePair(QStringLiteral("ic_new"), FixtureDb::svgIcon(QStringLiteral("new")));
    }
    return FixtureDb::databaseBytes(content);
}

// Reads the figure that iconhost prints under --report-teardown. Without such a line the result is
// -1, which callers must rule out, since it would pass any upper limit.
int teardownMs(const IconHostRun &run)
{
    const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("teardown-ms: (\\d+)")).match(run.errorOutput);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The exit code means nothing for a process that crashed or never ended, so all three conditions
// are needed.
bool ranCleanly(const IconHostRun &run)
{
    return run.finished && !run.crashed && run.exitCode == 0;
}

}

class UpdateFlowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test; the hosts and the offered database made here
    // serve all tests of the class.
    void initTestCase();
    void updateIsStagedInstalledAndOpenedNextTime_data();
    void updateIsStagedInstalledAndOpenedNextTime();
    void hostFilesInTheDownloadFolderSurvive();
    void teardownIsBounded_data();
    void teardownIsBounded();
    void manyThreadsWhileDownloading();
    void downloadWithoutDriverIsRefusedQuietly();

private:
    // Short forms for the plain host; the static versions take the host as an argument because one
    // test chooses between two.
    void offer(const QByteArray &db, const TestUpdateHost::Answer &download) { offer(m_host, db, download); }
    static void offer(TestUpdateHost &host, const QByteArray &db, const TestUpdateHost::Answer &download);
    QStringList feedArgs() const { return feedArgs(m_host); }
    static QStringList feedArgs(const TestUpdateHost &host);

    // Routes stay set from one test to the next, so each test makes its own offer before it starts
    // iconhost.
    TestUpdateHost m_host;
    // Serves only the https row of the update test.
    TestUpdateHost m_tlsHost{TestUpdateHost::TrustedTls};
    // Version 7 with the extra model new-1. It is built once and not changed afterwards, so tests
    // can compare installed files with it byte for byte.
    QByteArray m_newDb;
};

void UpdateFlowTest::initTestCase()
{
    QVERIFY(m_host.start());
    QVERIFY(m_tlsHost.start());
    m_newDb = databaseBytes(7, QStringLiteral("new-1"));
    QVERIFY(!m_newDb.isEmpty());
}

// Sets up both halves of an update: a feed that announces version 7 and, at the address named in
// that feed, the answer to the download. A test that wants a slow feed replaces the feed route
// afterwards; done the other way round, this call would overwrite the slow one.
void UpdateFlowTest::offer(TestUpdateHost &host, const QByteArray &db, const TestUpdateHost::Answer &download)
{
    Q_UNUSED(db)
    host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"),
                  TestUpdateHost::Answer::bytes(
                          feedText(7, 2, host.url(QStringLiteral("/db/") + FixtureNames::downloadedDb()))));
    host.setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), download);
}

// Points iconhost at the same path that offer() fills.
QStringList UpdateFlowTest::feedArgs(const TestUpdateHost &host)
{
    return {QStringLiteral("--feed"), host.url(QStringLiteral("/SoftwareReleaseS.xml"))};
}

void UpdateFlowTest::updateIsStagedInstalledAndOpenedNextTime_data()
{
    QTest::addColumn<bool>("overTls");
    QTest::addColumn<QString>("appName");
    QTest::newRow("http") << false << QStringLiteral("app");
    // As a Windows host is installed: a folder name with a space and a letter outside ASCII.
    QTest::newRow("https, application folder with a space and a non-ASCII letter")
            << true << QStringLiteral("Icon Äpp");
}

// Two runs share one folder. The first starts on the shipped version 5, downloads version 7
// meanwhile and installs it as it shuts down; the second must then open version 7.
void UpdateFlowTest::updateIsStagedInstalledAndOpenedNextTime()
{
    QFETCH(bool, overTls);
    QFETCH(QString, appName);
    // iconhost is a separate process, so the https row can run only where that process accepts the
    // test certificate as well.
    if (overTls && !TestCertificates::underWine())
        QSKIP("iconhost does not trust the test CA here (only this process does)");
    TestUpdateHost &host = overTls ? m_tlsHost : m_host;
    AppFolder folder(appName);
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    offer(host, m_newDb, TestUpdateHost::Answer::bytes(m_newDb));
    // The feed answers only after the requests, so they meet a worker that has announced nothing.
    TestUpdateHost::Answer feed = TestUpdateHost::Answer::bytes(
            feedText(7, 2, host.url(QStringLiteral("/db/") + FixtureNames::downloadedDb())));
    feed.delayMs = 1000;
    // Takes the place of the prompt feed that offer() has just set, so it has to come after that
    // call. The content is the same, one second later.
    host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"), feed);
    // Tests that need the complete file add --stable to the wait for this pattern; the teardown
    // test leaves it out because it wants to stop in the middle of a transfer.
    const QString staged = folder.downloadDir() + QLatin1Char('/') + FixtureNames::stagedDbPattern();

    // The trace asked for, with the lines' own text.
    const IconHostRun first =
            IconHostRun::run(folder,
                             feedArgs(host)
                                     + QStringList{QStringLiteral("--wait-after"), staged, QStringLiteral("--stable"),
                                                   QStringLiteral("AB-12"), QStringLiteral("new-1")},
                             60000, QStringLiteral("iconlib.debug=true"));
    QVERIFY2(ranCleanly(first), qPrintable(first.errorOutput));
    // One answer each for AB-12 and new-1, in the order asked.
    QCOMPARE(first.answers.size(), 2);
    QCOMPARE(QFileInfo(first.answers[0].second).fileName(), QStringLiteral("AB-12_64x64.png"));
    // Only version 7 knows new-1, so the default picture shows that the request was answered from
    // the shipped database.
    QCOMPARE(QFileInfo(first.answers[1].second).fileName(), FixtureNames::defaultPicture(64, 64));
    // The folder as given, with its trailing separator, and the name: no separator doubled.
    const QString shipped = folder.appDir() + FixtureNames::shippedDb();
    // The line feed is part of the search, so a path with something appended does not match, and
    // the count of one also rejects a line logged twice.
    for (const QString &line : {QStringLiteral("localDbPath: ") + shipped, QStringLiteral("choseDbType: 0"),
                                QStringLiteral("UpdateIconDb::downloadFinished")})
        QVERIFY2(first.errorOutput.count(QStringLiteral("iconlib.debug: ") + line + QLatin1Char('\n')) == 1,
                 qPrintable(line + QLatin1Char('\n') + first.errorOutput));
    QCOMPARE(first.warnings(), QStringList());
    // iconhost has ended by now, so its teardown is over and the file must already be in its final
    // place, byte for byte as offered.
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), m_newDb);
    // The installation must not leave a staged copy behind.
    QVERIFY(QDir(folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging())
                    .entryList({FixtureNames::stagedFilesFilter()})
                    .isEmpty());

    // The same offer again: already taken, so nothing is fetched and nothing said.
    const IconHostRun second = IconHostRun::run(folder, feedArgs(host) + QStringList{QStringLiteral("new-1")});
    // No --wait-after this time, since there is no download to wait for.
    QVERIFY2(ranCleanly(second), qPrintable(second.errorOutput));
    // Quiet by default: a sound start writes nothing.
    QCOMPARE(second.errorOutput, QString());
    // The shipped file is still version 5, so a picture of its own for new-1 can only come from
    // the installed download.
    QCOMPARE(QFileInfo(second.answers.value(0).second).fileName(), QStringLiteral("new-1_64x64.png"));
}

// Plants foreign files before a complete update and checks afterwards that the library cleaned up
// only what it had put there itself.
void UpdateFlowTest::hostFilesInTheDownloadFolderSurvive()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    offer(m_newDb, TestUpdateHost::Answer::bytes(m_newDb));
    // The host's own tmp/ folder, where the library stages its download, and SVG files of its own.
    const QString download = folder.downloadDir();
    PlantedFiles planted;
    // The places are those a careless cleanup would reach: beside the staged download, in a
    // subfolder of it, and SVG files at three levels. The upper-case suffix covers a file filter
    // that ignores letter case.
    QVERIFY(planted.plant({download + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/host.txt"),
                           download + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/notes/keep.txt"),
                           download + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/host.svg"),
                           download + QStringLiteral("/host.svg"), download + QStringLiteral("/UPPER.SVG"),
                           download + QStringLiteral("/icons/x.svg")}));
    const QString staged = download + QLatin1Char('/') + FixtureNames::stagedDbPattern();

    const IconHostRun run =
            IconHostRun::run(folder,
                             feedArgs()
                                     + QStringList{QStringLiteral("--wait-after"), staged, QStringLiteral("--stable"),
                                                   QStringLiteral("AB-12")});
    QVERIFY2(ranCleanly(run), qPrintable(run.errorOutput));
    // The update has to have gone through; had nothing been staged or installed, the surviving
    // files would prove nothing.
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), m_newDb);
    QVERIFY(QDir(folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging())
                    .entryList({FixtureNames::stagedFilesFilter()})
                    .isEmpty());
    QCOMPARE(planted.damaged(), QStringList());
}

// Each row slows down one stage only and leaves the other settings at 0 or -1. The casts matter:
// Qt Test requires the exact type of the column, and a bare -1 is an int.
void UpdateFlowTest::teardownIsBounded_data()
{
    QTest::addColumn<int>("feedDelayMs");
    QTest::addColumn<qint64>("stallAfterBytes");
    QTest::addColumn<int>("chunkIntervalMs");

    // Twenty seconds is ten times what teardown may take, so a teardown that waited for the feed
    // would clearly miss the limit.
    QTest::newRow("feed answers late") << 20000 << qint64(-1) << 0;
    QTest::newRow("download stalls") << 0 << qint64(4096) << 0;
    QTest::newRow("download trickles") << 0 << qint64(-1) << 200;
}

// Shuts the library down while a request is still open and checks two things: that it ends in
// time, and that the database already in use and the download folder are left as they were before
// the transfer.
void UpdateFlowTest::teardownIsBounded()
{
    QFETCH(int, feedDelayMs);
    QFETCH(qint64, stallAfterBytes);
    QFETCH(int, chunkIntervalMs);

    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    // Version 6 is newer than the shipped 5 and older than the offered 7, so the download does
    // start, and there is an installed file that a broken-off transfer could spoil.
    const QByteArray inPlay = databaseBytes(6);
    QVERIFY(TestFiles::writeFile(folder.downloadedDbPath(), inPlay));

    TestUpdateHost::Answer download = TestUpdateHost::Answer::bytes(m_newDb);
    download.stallAfterBytes = stallAfterBytes;
    if (chunkIntervalMs > 0) {
        // 64 bytes every 200 ms make 320 bytes a second, so only about 640 bytes arrive in the two
        // seconds that teardown is allowed.
        download.chunkBytes = 64;
        download.chunkIntervalMs = chunkIntervalMs;
    }
    offer(m_newDb, download);
    TestUpdateHost::Answer feed = TestUpdateHost::Answer::bytes(
            feedText(7, 2, m_host.url(QStringLiteral("/db/") + FixtureNames::downloadedDb())));
    feed.delayMs = feedDelayMs;
    // Has to follow offer(), which sets this route without a delay.
    m_host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"), feed);
    m_host.clearRequests();

    // Teardown starts while the feed request waits, or once the transfer has begun.
    const QString awaited =
            feedDelayMs > 0 ? QString() : folder.downloadDir() + QLatin1Char('/') + FixtureNames::stagedDbPattern();
    QStringList arguments = feedArgs() << QStringLiteral("--report-teardown") << QStringLiteral("AB-12");
    // While the feed is held back no staged file can appear, so waiting for one would put off the
    // very teardown that is to be measured.
    if (!awaited.isEmpty())
        arguments << QStringLiteral("--wait-after") << awaited;
    const IconHostRun run = IconHostRun::run(folder, arguments);
    QVERIFY2(ranCleanly(run), qPrintable(run.errorOutput));
    const int elapsed = teardownMs(run);
    qInfo("teardown took %d ms", elapsed);
    // The lower bound catches the -1 of a run that printed no teardown line.
    QVERIFY2(elapsed >= 0 && elapsed < 2000, qPrintable(QStringLiteral("teardown took %1 ms").arg(elapsed)));
    QCOMPARE(TestFiles::readFile(folder.downloadedDbPath()), inPlay);
    // Nothing but the library's own download was in the staging folder, so the folder itself has
    // to go too. In the test with planted host files it must stay.
    QVERIFY(!QFile::exists(folder.downloadDir() + QLatin1Char('/') + FixtureNames::staging()));
}

// Lets 16 threads ask for known and unknown models at two sizes while the database is still
// arriving, then checks each answer by itself and the known models' answers across all threads.
void UpdateFlowTest::manyThreadsWhileDownloading()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    TestUpdateHost::Answer download = TestUpdateHost::Answer::bytes(m_newDb);
    // 1024 bytes every 20 ms stretch the transfer, and --wait-before holds the requests until a
    // staged file exists, so that the two overlap.
    download.chunkBytes = 1024;
    download.chunkIntervalMs = 20;
    offer(m_newDb, download);

    const IconHostRun run = IconHostRun::run(
            folder,
            feedArgs()
                    + QStringList{QStringLiteral("--wait-before"),
                                  folder.downloadDir() + QLatin1Char('/') + FixtureNames::stagedDbPattern(),
                                  QStringLiteral("--threads"), QStringLiteral("16"), QStringLiteral("--size"),
                                  QStringLiteral("32x32"), QStringLiteral("--size"), QStringLiteral("48x40"),
                                  QStringLiteral("AB-12"), QStringLiteral("ab-12"), QStringLiteral("unknown-1"),
                                  QStringLiteral("unknown-2")});
    QVERIFY2(ranCleanly(run), qPrintable(run.errorOutput));
    // 16 threads times 2 sizes times 4 models: 128 answers.
    QCOMPARE(run.answers.size(), 16 * 2 * 4);
    // Every thread gets a right answer: the known model's own picture at the size asked for, in the
    // letter case asked for, the same on every thread; the others the default picture of that size,
    // whatever the download is doing.
    const QRegularExpression ownPicture(QStringLiteral("^(.+)_(\\d+)x(\\d+)\\.png$"));
    // Maps the name of each allowed default picture to the size its image must have.
    const QMap<QString, QSize> defaults{{FixtureNames::defaultPicture(32, 32), QSize(32, 32)},
                                        {FixtureNames::defaultPicture(48, 40), QSize(48, 40)}};
    QMap<QString, QSet<QString>> answersOf;
    for (const auto &answer : run.answers) {
        const QFileInfo path(answer.second);
        const QString what = answer.first + QLatin1Char(' ') + answer.second;
        QVERIFY2(CacheLayout::isInPictureFolder(folder.cacheDir(), answer.second), qPrintable(what));
        // A well-formed path is not enough: the file has to exist and decode as an image.
        const QImage picture(answer.second);
        QVERIFY2(!picture.isNull(), qPrintable(what));
        // AB-12 and ab-12 both count as known; the two unknown models take the branch below.
        const bool known = answer.first.compare(QLatin1String("AB-12"), Qt::CaseInsensitive) == 0;
        if (!known) {
            QVERIFY2(defaults.contains(path.fileName()), qPrintable(what));
            QCOMPARE(picture.size(), defaults.value(path.fileName()));
            continue;
        }
        const QRegularExpressionMatch own = ownPicture.match(path.fileName());
        // Compared with letter case, so a request for ab-12 must not be answered with the file of
        // AB-12.
        QVERIFY2(own.hasMatch() && own.captured(1) == answer.first, qPrintable(what));
        const QSize size(own.captured(2).toInt(), own.captured(3).toInt());
        QVERIFY2(size == QSize(32, 32) || size == QSize(48, 40), qPrintable(what));
        // The name states the size, and the image itself has to agree with it.
        QCOMPARE(picture.size(), size);
        answersOf[answer.first].insert(answer.second);
    }
    // Each spelling gets 32 answers, 16 threads times 2 sizes. The set folds equal paths together,
    // so exactly one path per size may remain; a path that differed between threads would raise
    // the count.
    QCOMPARE(answersOf.value(QStringLiteral("AB-12")).size(), 2);
    QCOMPARE(answersOf.value(QStringLiteral("ab-12")).size(), 2);
}

// Without Qt's SQLite driver nothing can be read, so any offer is newer; the download cannot be
// judged and is refused with the reason, and neither that nor the failed lookups make Qt warn itself.
void UpdateFlowTest::downloadWithoutDriverIsRefusedQuietly()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QString drivers = folder.appDir() + QStringLiteral("sqldrivers");
    // Takes the drivers out of the folder iconhost loads them from, while the database itself
    // stays intact.
    QVERIFY(QDir().rename(drivers, drivers + QStringLiteral(".off")));
    offer(m_newDb, TestUpdateHost::Answer::bytes(m_newDb));
    const QString staged = folder.downloadDir() + QLatin1Char('/') + FixtureNames::stagedDbPattern();

    // Without --allow-default iconhost would stop at the missing driver before starting the
    // library, and no download would begin.
    const IconHostRun run =
            IconHostRun::run(folder,
                             feedArgs()
                                     + QStringList{QStringLiteral("--allow-default"), QStringLiteral("--wait-after"),
                                                   staged, QStringLiteral("--stable"), QStringLiteral("AB-12")});
    QVERIFY2(ranCleanly(run), qPrintable(run.errorOutput));
    // The reason has to be in the warning: the file could not be opened for checking, which is
    // different from a file found to be wrong.
    QVERIFY2(!run.warnings().filter(QStringLiteral("downloaded database not taken: cannot open")).isEmpty(),
             qPrintable(run.errorOutput));
    QVERIFY2(run.strayMessages().isEmpty(), qPrintable(run.strayMessages().join(QLatin1Char('\n'))));
    // A download that could not be checked must not end up where the next start would look for it.
    QVERIFY(!QFile::exists(folder.downloadedDbPath()));
}

QTEST_GUILESS_MAIN(UpdateFlowTest)
#include "tst_updateflow.moc"
