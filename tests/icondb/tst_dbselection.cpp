// SPDX-License-Identifier: MIT
// Which database file an instance opens at start-up, and which downloaded file it drops.
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconDbType.h"
#include "IconStyle.h"
#include "LogCapture.h"
#include "PixelCensus.h"
#include "RefusedFeed.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The three markers are negative so that they cannot clash with a version number in the tables,
// where 0 is a real value meaning a database without numbers.
const int kAbsent = -1;
const int kGarbage = -2;
const int kFolder = -3;
}

// The files must lie on disk before a TalCServerIconDB is constructed, because its constructor
// looks for them, compares their numbers and opens one. The tests therefore plant files with
// place(), construct the instance, and then read its state through TalCServerIconDBProbe and its
// messages through LogCapture. Temporary folders are local to a test, so no file carries over to
// the next one.
class DbSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versionTable_data();
    void versionTable();
    void neitherFileWritesNoChoice();
    void chooseDbRejectsUnknownType();
    void chooseDbOnlineWithoutFileCloses();
    void pathsAreLoggedAndJoinedNatively();
    void connectionIsUnregisteredWithItsInstance();
    void misconfigurationsAreWarned_data();
    void misconfigurationsAreWarned();
    void secondInstanceNeverCachesABlankPicture();

private:
    bool place(const QString &path, int version, int styleVersion);
};

void DbSelectionTest::initTestCase()
{
    // Test mode sends the writable standard locations to separate test folders, so a run does not
    // touch the user's own files.
    QStandardPaths::setTestModeEnabled(true);
}

// Turns a version number from a table into a state on disk. The markers are tested first, because
// whatever passes them is written into a real database as its version; styleVersion has no effect
// for a marker. The result is false when writing failed, so callers wrap the call in QVERIFY and
// do not test against a file that was never made.
bool DbSelectionTest::place(const QString &path, int version, int styleVersion)
{
    if (version == kAbsent)
        return true;
    if (version == kGarbage)
        return FixtureDb::writeGarbage(path);
    // A folder takes up the file's name, so an existence check succeeds while opening it as a
    // database or removing it as a file fails.
    if (version == kFolder)
        return QDir().mkpath(path);
    return FixtureDb::write(path, FixtureDb::standard(version, styleVersion));
}

// Gives each row the numbers of both files and the outcome to expect. The version is compared
// first and the style version only breaks a tie: the higher pair opens, and a downloaded file with
// the lower pair is deleted.
void DbSelectionTest::versionTable_data()
{
    QTest::addColumn<int>("shipped");
    QTest::addColumn<int>("shippedStyle");
    QTest::addColumn<int>("downloaded");
    QTest::addColumn<int>("downloadedStyle");
    QTest::addColumn<QString>("opened");  // "local", "online" or "none"
    // Checked against the disk and against the instance's own flag, so it is also false in rows
    // where no downloaded file was ever placed.
    QTest::addColumn<bool>("downloadedKept");
    // These are the numbers after the choice, not those placed. Deleting the file resets the
    // version to 0 but leaves the style version: placing 4 and 3 beside a shipped 5 and 2 ends
    // with 0 and 3.
    QTest::addColumn<int>("onlineVersion");  // recorded numbers of the downloaded file
    QTest::addColumn<int>("onlineStyleVersion");
    QTest::addColumn<QStringList>("lines");  // must all appear, in this order

    QTest::newRow("shipped only") << 5 << 2 << kAbsent << 0 << "local" << false << 0 << 0
                                  << QStringList{"Local DB exist!", "localDbVersion: 5", "localDbStyleVersion: 2",
                                                 "Online DB not exist!", "choseDbType: 0"};
    QTest::newRow("downloaded only") << kAbsent << 0 << 3 << 0 << "online" << true << 3 << 0
                                     << QStringList{"Local DB not exist!", "Build-in DB not exist!", "Online DB exist!",
                                                    "localOnlineDbVersion: 3", "choseDbType: 1"};
    // With 0 and 0 on both sides the downloaded file is not newer, so the logged type is 0, yet it
    // is the file that is open because no shipped one exists. The logged type alone does not tell
    // which file is in use.
    QTest::newRow("downloaded only, no numbers stays open")
            << kAbsent << 0 << 0 << 0 << "online" << true << 0 << 0
            << QStringList{"localOnlineDbVersion: 0", "localOnlineDbStyleVersion: 0", "choseDbType: 0"};
    QTest::newRow("newer database version")
            << 5 << 2 << 6 << 2 << "online" << true << 6 << 2 << QStringList{"choseDbType: 1"};
    // The versions tie at 5, so the style versions decide, 3 against 2.
    QTest::newRow("newer style version") << 5 << 2 << 5 << 3 << "online" << true << 5 << 3
                                         << QStringList{"choseDbType: 1"};
    // Neither file is newer, so the shipped one opens. Deletion needs a strictly lower pair, which
    // is why the downloaded file stays and its numbers remain recorded.
    QTest::newRow("equal numbers keep both files")
            << 5 << 2 << 5 << 2 << "local" << true << 5 << 2 << QStringList{"choseDbType: 0"};
    // Version 4 is below 5, so the file goes although its style version 3 is above 2.
    QTest::newRow("older version is deleted") << 5 << 2 << 4 << 3 << "local" << false << 0 << 3
                                              << QStringList{"localOnlineDbVersion: 4", "localOnlineDbStyleVersion: 3",
                                                             "Delete Local Online DB!", "choseDbType: 0"};
    // The version counts first: a newer version with a lower style version is newer.
    QTest::newRow("newer version, older style")
            << 5 << 2 << 6 << 1 << "online" << true << 6 << 1 << QStringList{"choseDbType: 1"};
    QTest::newRow("same version, older style is deleted") << 5 << 2 << 5 << 1 << "local" << false << 0 << 1
                                                          << QStringList{"Delete Local Online DB!", "choseDbType: 0"};
    // A file that is no database counts as version 0, which is below 5, so it takes the same path
    // as an outdated one.
    QTest::newRow("downloaded file not a database") << 5 << 2 << kGarbage << 0 << "local" << false << 0 << 0
                                                    << QStringList{"Delete Local Online DB!", "choseDbType: 0"};
    // Presence is judged apart from readability: the garbage file is logged as existing, reads as
    // version 0 and is still the file the instance names as open.
    QTest::newRow("shipped file not a database")
            << kGarbage << 0 << kAbsent << 0 << "local" << false << 0 << 0
            << QStringList{"Local DB exist!", "localDbVersion: 0", "choseDbType: 0"};
    // A folder under the downloaded file's name cannot be deleted: the failure is silent and
    // the name still counts as present.
    QTest::newRow("undeletable downloaded file")
            << 5 << 2 << kFolder << 0 << "local" << true << 0 << 0 << QStringList{"Online DB exist!", "choseDbType: 0"};
}

void DbSelectionTest::versionTable()
{
    QFETCH(int, shipped);
    QFETCH(int, shippedStyle);
    QFETCH(int, downloaded);
    QFETCH(int, downloadedStyle);
    QFETCH(QString, opened);
    QFETCH(bool, downloadedKept);
    QFETCH(int, onlineVersion);
    QFETCH(int, onlineStyleVersion);
    QFETCH(QStringList, lines);

    QTemporaryDir app;
    QTemporaryDir download;
    const QString localPath = app.filePath(FixtureNames::shippedDb());
    const QString onlinePath = download.filePath(FixtureNames::downloadedDb());
    QVERIFY(place(localPath, shipped, shippedStyle));
    QVERIFY(place(onlinePath, downloaded, downloadedStyle));

    LogCapture log;
    TalCServerIconDB db(app.path(), download.path(), IconStyle::Light, kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);

    const QString expectedFile = opened == QLatin1String("local") ? probe.localDbPath()
            : opened == QLatin1String("online")                   ? probe.onlineDbPath()
                                                                  : QString();
    QCOMPARE(probe.openFile(), expectedFile);
    QCOMPARE(QFile::exists(onlinePath), downloadedKept);
    QCOMPARE(probe.onlineDbExists(), downloadedKept);
    QCOMPARE(probe.localOnlineDbVersion(), onlineVersion);
    QCOMPARE(probe.localOnlineDbStyleVersion(), onlineStyleVersion);
    if (!lines.contains(QStringLiteral("Delete Local Online DB!")))
        QVERIFY(!log.contains(QStringLiteral("Delete Local Online DB!")));
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));

    const QStringList written = log.lines();
    int from = 0;
    for (const QString &line : lines) {
        const int at = written.indexOf(line, from);
        QVERIFY2(at >= 0,
                 qPrintable(QStringLiteral("missing or out of order: %1\nlog:\n%2")
                                    .arg(line, written.join(QLatin1Char('\n')))));
        from = at + 1;
    }
}

// Without a database the instance stays usable but idle: it has no query and no worker, it makes
// no staging folder, and a lookup returns an empty name instead of failing.
void DbSelectionTest::neitherFileWritesNoChoice()
{
    QTemporaryDir app;
    QTemporaryDir download;
    LogCapture log;
    TalCServerIconDB db(app.path(), download.path(), IconStyle::Dark, kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);

    // Being the last line, it also shows that no choseDbType line was written after it.
    QCOMPARE(log.lines().constLast(), QStringLiteral("ALL DB NOT EXIST!!"));
    QVERIFY(!probe.isOpen());
    QVERIFY(!probe.hasQuery());
    QVERIFY(!probe.worker());
    QVERIFY(!probe.workerThread());
    QCOMPARE(probe.queryIcon(QStringLiteral("ab-12")).iconName, QString());
    QVERIFY(!QDir(probe.stagingFolder()).exists());
}

void DbSelectionTest::chooseDbRejectsUnknownType()
{
    QTemporaryDir app;
    QTemporaryDir download;
    QVERIFY(place(app.filePath(FixtureNames::shippedDb()), 5, 2));
    TalCServerIconDB db(app.path(), download.path(), IconStyle::Dark, kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);
    const QString before = probe.openFile();

    // Capturing starts after construction, so the start-up lines stay out and the log can be
    // compared with exactly one line.
    LogCapture log;
    // The cast produces a value that chooseDb has no database for. It must leave the open file as
    // it was, not close it first.
    probe.chooseDb(static_cast<IconDbType>(2));
    QCOMPARE(log.lines(), QStringList{QStringLiteral("TalCServerIconDB::chooseDb Unknown DB type!")});
    QCOMPARE(probe.openFile(), before);
}

// Choosing a type whose file is absent closes the current database and does not fall back to it.
// The closed state is not final, as choosing the shipped file opens it again.
void DbSelectionTest::chooseDbOnlineWithoutFileCloses()
{
    QTemporaryDir app;
    QTemporaryDir download;
    QVERIFY(place(app.filePath(FixtureNames::shippedDb()), 5, 2));
    TalCServerIconDB db(app.path(), download.path(), IconStyle::Dark, kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);
    QVERIFY(probe.isOpen());

    probe.chooseDb(IconDbType::Online);
    QVERIFY(!probe.isOpen());
    probe.chooseDb(IconDbType::Local);
    QVERIFY(probe.isOpen());
}

void DbSelectionTest::pathsAreLoggedAndJoinedNatively()
{
    const QString sep = QDir::separator();
    QTemporaryDir app;
    QTemporaryDir download;
    const QString appFolder = QDir::toNativeSeparators(app.path());
    const QString folder = QDir::toNativeSeparators(download.path());
    LogCapture log;
    // The host writes its application folder with a trailing separator; no second one is added.
    TalCServerIconDB db(appFolder + sep, folder, IconStyle::Dark, kRefusedFeed, 0);
    // A marker is replaced by its rank among those present, so the lone %2 in the first line takes
    // the only argument. Where both appear, %1 is the separator and %2 the folder: with a slash
    // and the folder /d the second line ends in /d/tmp/.
    const QStringList expected{
            QStringLiteral("m_downloadOnlineDbPath: %2").arg(folder),
            QStringLiteral("m_downloadOnlineTmpDbPath: %2%1tmp%1").arg(sep, folder),
            (QStringLiteral("localDbPath: %2%1") + FixtureNames::shippedDb()).arg(sep, appFolder),
            (QStringLiteral("onlineDbPath: %2%1") + FixtureNames::downloadedDb()).arg(sep, folder),
    };
    // Only the first four lines are compared, because the lines about presence and choice follow
    // them.
    QCOMPARE(log.lines().mid(0, 4), expected);
}

void DbSelectionTest::connectionIsUnregisteredWithItsInstance()
{
    QTemporaryDir app;
    QTemporaryDir download;
    QVERIFY(place(app.filePath(FixtureNames::shippedDb()), 5, 2));
    // Counts below are relative to this list, so connections registered elsewhere do not disturb
    // them.
    const QStringList before = QSqlDatabase::connectionNames();
    {
        TalCServerIconDB db(app.path(), download.path(), IconStyle::Dark, kRefusedFeed, 0);
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 1);
    }
    QCOMPARE(QSqlDatabase::connectionNames(), before);

    // Instances alive at the same time each keep a connection of their own, whichever ends first.
    auto older = std::make_unique<TalCServerIconDB>(app.path(), download.path(), IconStyle::Dark, kRefusedFeed, 0);
    TalCServerIconDB newer(app.path(), download.path(), IconStyle::Dark, kRefusedFeed, 0);
    QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 2);
    // Asked while the newer instance is alive: registering a Qt connection under a name already in
    // use replaces the old one, and the older instance would then lose its answers.
    QCOMPARE(TalCServerIconDBProbe(*older).queryIcon(QStringLiteral("ab-12")).iconName, QStringLiteral("ic_ab12"));
    // Ends the older instance first, the reverse of the order in which locals are destroyed. Its
    // clean-up must remove its own connection and leave the newer one working.
    older.reset();
    QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 1);
    QVERIFY(TalCServerIconDBProbe(newer).isOpen());
    QCOMPARE(TalCServerIconDBProbe(newer).queryIcon(QStringLiteral("ab-12")).iconName, QStringLiteral("ic_ab12"));
}

void DbSelectionTest::misconfigurationsAreWarned_data()
{
    QTest::addColumn<int>("shipped");
    QTest::addColumn<int>("downloaded");
    QTest::addColumn<QString>("downloadFolder");  // below the temporary root
    QTest::addColumn<QString>("warning");

    QTest::newRow("no database file") << kAbsent << kAbsent << "download"
                                      << "no icon database file";
    QTest::newRow("shipped file unreadable") << kGarbage << kAbsent << "download"
                                             << "cannot be read";
    QTest::newRow("downloaded file unreadable") << 5 << kGarbage << "download"
                                                << "cannot be read";
    QTest::newRow("download folder missing") << 5 << kAbsent << "missing"
                                             << "online update disabled: download folder";
    QTest::newRow("staging folder cannot be made") << 5 << kAbsent << "blocked"
                                                   << "online update disabled: cannot make the staging folder";
}

void DbSelectionTest::misconfigurationsAreWarned()
{
    QFETCH(int, shipped);
    QFETCH(int, downloaded);
    QFETCH(QString, downloadFolder);
    QFETCH(QString, warning);
    QTemporaryDir root;
    const QDir dir(root.path());
    QVERIFY(dir.mkpath(QStringLiteral("app")) && dir.mkpath(QStringLiteral("download"))
            && dir.mkpath(QStringLiteral("blocked")));
    QVERIFY(place(dir.filePath(QStringLiteral("app/") + FixtureNames::shippedDb()), shipped, 2));
    QVERIFY(place(dir.filePath(QStringLiteral("download/") + FixtureNames::downloadedDb()), downloaded, 2));
    // A file of the host's where the staging folder would go.
    const QString blocker = dir.filePath(QStringLiteral("blocked/") + FixtureNames::staging());
    QVERIFY(TestFiles::writeFile(blocker, "the host's"));

    LogCapture log;
    TalCServerIconDB db(dir.filePath(QStringLiteral("app")), dir.filePath(downloadFolder), IconStyle::Dark,
                        kRefusedFeed, 0);
    QVERIFY2(log.warnings().filter(warning).size() == 1, qPrintable(log.warnings().join(QLatin1Char('\n'))));
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    QVERIFY(!TalCServerIconDBProbe(db).worker() || downloadFolder == QLatin1String("download"));
    QVERIFY(!dir.exists(QStringLiteral("missing")));
    QCOMPARE(TestFiles::readFile(blocker), QByteArray("the host's"));
}

// A second instance once took the first one's connection over, and the first then cached blank
// pictures. Whatever a second instance does, the first draws the real picture or none.
void DbSelectionTest::secondInstanceNeverCachesABlankPicture()
{
    QTemporaryDir app;
    QTemporaryDir download;
    QTemporaryDir cache;
    QVERIFY(place(app.filePath(FixtureNames::shippedDb()), 5, 2));
    TalCServerIconDB first(app.path(), download.path(), IconStyle::Light, kRefusedFeed, 0);
    TalCServerIconDB second(app.path(), download.path(), IconStyle::Light, kRefusedFeed, 0);

    const QString name = QStringLiteral("ab-12_20x20.png");
    // Either result is accepted, but it must match the disk: true needs a picture with visible
    // pixels, false needs no loadable file. Success with a blank picture is what fails.
    const bool own = first.getIconPngPath(QStringLiteral("ab-12"), 20, 20, cache.path(), name);
    const QImage picture(cache.filePath(name));
    QVERIFY(own ? PixelCensus::of(picture, qRgb(255, 255, 255)).visible > 0 : picture.isNull());
    // The second instance has no such leeway. The other size and file name keep the first one's
    // picture from standing in for its own.
    QVERIFY(second.getIconPngPath(QStringLiteral("ab-12"), 21, 21, cache.path(), QStringLiteral("second.png")));
    QVERIFY(PixelCensus::of(QImage(cache.filePath(QStringLiteral("second.png"))), qRgb(255, 255, 255)).visible > 0);
}

QTEST_GUILESS_MAIN(DbSelectionTest)
#include "tst_dbselection.moc"
