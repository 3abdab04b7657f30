// SPDX-License-Identifier: MIT
// The library driven by a host without Qt, as a desktop host drives it.
#include "AppFolder.h"
#include "CacheLayout.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconCacheName.h"
#include "IconHostRun.h"
#include "PixelCensus.h"
#include "RefusedFeed.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

namespace {

// How placeShipped() prepares the shipped database file: absent, complete, not a database at all,
// or a real database with one table left out.
enum class Db
{
    None,
    Standard,
    Garbage,
    NoModelTable,
    NoImageTable,
    NoStyleTable
};

// Setups in which no icon can be looked up.
enum class Broken
{
    NoDriver,
    NoDatabase,
    EmptyAppDir,
    UnreadableDatabase
};

// Starts from one standard content and either returns early (None, Garbage) or switches off a
// single table before the common write at the end. None reports success without touching the disk,
// so it means "no database" only in a folder where none was placed before. The switch has no
// default label, so a compiler that checks switches over enums can point out a kind added to Db
// but not handled here.
bool placeShipped(const AppFolder &folder, Db kind)
{
    IconDbContent content = FixtureDb::standard(5, 2);
    switch (kind) {
    case Db::None:
        return true;
    case Db::Garbage:
        return FixtureDb::writeGarbage(folder.shippedDbPath());
    case Db::NoModelTable:
        content.withModelTable = false;
        break;
    case Db::NoImageTable:
        content.withImageTable = false;
        break;
    case Db::NoStyleTable:
        content.withStyleTable = false;
        break;
    case Db::Standard:
        break;
    }
    return FixtureDb::write(folder.shippedDbPath(), content);
}

// Asks for more than an existing file: at least one pixel has to count as visible, so a picture
// that was cached blank does not pass.
bool drawn(const QString &path)
{
    return PixelCensus::of(QImage(path), qRgb(255, 255, 255)).visible > 0;
}

// Matches any part of a warning, so callers pass only the words that matter to them. An empty text
// would match the first warning there is, whatever it says.
bool hasWarning(const IconHostRun &run, const QString &text)
{
    for (const QString &warning : run.warnings()) {
        if (warning.contains(text))
            return true;
    }
    return false;
}
}

// Qt Test keeps the values of a data row in QVariants, so both enums must be known to the
// meta-type system before addColumn() and QFETCH can use them. The macro specialises a Qt template
// and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Db)
Q_DECLARE_METATYPE(Broken)

class IconHostTest : public QObject
{
    Q_OBJECT

private slots:
    // Each test builds an AppFolder of its own, so none relies on files left by another or on the
    // order of the slots.
    void cachedFileIsAnsweredAsIs();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row.
    void badInputGetsDefinedAnswers_data();
    void badInputGetsDefinedAnswers();
    void failedLookupCachesNoPicture_data();
    void failedLookupCachesNoPicture();
    void uncreatableCacheFolderIsWarned();
    void commandLineAndExitStatus_data();
    void commandLineAndExitStatus();
    void versionIsPrinted();
    void nonAsciiFoldersAndModel();
};

// Plants a file under the name the library would use for AB-12 and checks that the second run
// answers with that path and leaves the content alone. The first run asks for a different model,
// so that AB-12 has not been drawn before the file is planted.
void IconHostTest::cachedFileIsAnsweredAsIs()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, Db::Standard));
    // Both runs share these arguments. The size also has to agree with the planted file's name,
    // which ends in _64x48: at another size the second run would look for another file.
    const QStringList feed{QStringLiteral("--feed"), kRefusedFeed, QStringLiteral("--size"), QStringLiteral("64x48")};
    // A first run tells where the pictures of this style and database land.
    const IconHostRun first = IconHostRun::run(folder, feed + QStringList{QStringLiteral("ZX-9999")});
    QVERIFY2(first.finished && first.exitCode == 0, qPrintable(first.errorOutput));
    // value(0) yields an empty pair when the run answered nothing, where an index would read past
    // the end of the list.
    const QString pictures = CacheLayout::pictureFolderOf(first.answers.value(0).second);
    QVERIFY2(CacheLayout::isInPictureFolder(folder.cacheDir(), first.answers.value(0).second), qPrintable(pictures));
    const QString cached = pictures + QStringLiteral("/AB-12_64x48.png");
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Plain text instead of image data: had the picture been drawn again, these bytes would be
    // gone and the last comparison would fail.
    file.write("cached earlier");
    // Closing writes the buffered bytes out before the other process looks for them, and lets the
    // same QFile be opened again for reading below.
    file.close();

    const IconHostRun run = IconHostRun::run(folder, feed + QStringList{QStringLiteral("AB-12")});
    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.answers.size(), 1);
    // Native separators throughout: backslashes only, on Windows.
    QCOMPARE(run.answers[0].second, QDir::toNativeSeparators(cached));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("cached earlier"));
}

// Only the rows "database" and "no style table" can lead to a picture of the model's own; in the
// others each request ends in the default picture.
void IconHostTest::badInputGetsDefinedAnswers_data()
{
    QTest::addColumn<Db>("db");
    QTest::newRow("no database") << Db::None;
    QTest::newRow("database") << Db::Standard;
    QTest::newRow("not a database") << Db::Garbage;
    QTest::newRow("no model table") << Db::NoModelTable;
    QTest::newRow("no image table") << Db::NoImageTable;
    QTest::newRow("no style table") << Db::NoStyleTable;
}

// Sends the same list of awkward models through one run at a usable size and at width 0, then
// works out from each answer's position which request it belongs to.
void IconHostTest::badInputGetsDefinedAnswers()
{
    QFETCH(Db, db);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, db));

    // Besides the known model: an empty name, path separators, characters Windows forbids in file
    // names, a control character, two attempts to break out of an SQL string, and place markers
    // that a second pass through QString::arg() would replace.
    const QStringList models{QStringLiteral("AB-12"),
                             QStringLiteral(""),
                             QStringLiteral("a/b\\c"),
                             QStringLiteral(":*?\"<>|"),
                             QStringLiteral("tab\there"),
                             QStringLiteral("x\" OR \"1\"=\"1"),
                             QStringLiteral("'; DROP TABLE %1; --").arg(FixtureNames::modelTable()),
                             QStringLiteral("%1%2")};
    const IconHostRun run =
            IconHostRun::run(folder,
                             // --allow-default: the case without a database starts the library too.
                             QStringList{QStringLiteral("--allow-default"), QStringLiteral("--feed"), kRefusedFeed,
                                         QStringLiteral("--null-model"), QStringLiteral("--size"),
                                         QStringLiteral("16x16"), QStringLiteral("--size"), QStringLiteral("0x16")}
                                     + models);
    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY2(run.strayMessages().isEmpty(), qPrintable(run.strayMessages().join(QLatin1Char('\n'))));
    // The null model comes on top of the listed ones: 8 + 1 = 9 answers per size, 18 in all.
    // Answers 0 to 8 belong to 16x16 and 9 to 17 to 0x16.
    const int perSize = models.size() + 1;
    QCOMPARE(run.answers.size(), 2 * perSize);
    for (int i = 0; i < run.answers.size(); ++i) {
        const bool zeroWidth = i >= perSize;
        // The null model is answered last within each size, at positions 8 and 17. There i % 9 is
        // 8, one past the end of the list, so an empty string stands in for it.
        const QString model = i % perSize < models.size() ? models[i % perSize] : QString();
        const QFileInfo path(run.answers[i].second);
        QVERIFY2(CacheLayout::isInPictureFolder(folder.cacheDir(), path.filePath()), qPrintable(path.filePath()));
        // A picture of its own, never at width 0, only for the one model the database knows where
        // its icon can be read. Every other request gets the default picture, the empty (or null)
        // model too, which names no model.
        const bool own =
                !zeroWidth && (db == Db::Standard || db == Db::NoStyleTable) && model == QLatin1String("AB-12");
        // With the standard database, answer 0 must carry the own name of AB-12 at 16x16, while
        // answer 9, the same model at width 0, must carry the default picture's name for 0x16. The
        // zero stays in the name and is not raised to a usable width.
        QCOMPARE(path.fileName(),
                 own ? IconCacheName::fileName(model, 16, 16) : FixtureNames::defaultPicture(zeroWidth ? 0 : 16, 16));
        // A file on disk is demanded only for the model's own picture; for the default picture the
        // name and the folder are what is checked.
        if (own)
            QVERIFY(path.exists());
    }
    // The run may neither create a database where none was placed nor remove the one that was.
    QVERIFY(QFile::exists(folder.shippedDbPath()) == (db != Db::None));
}

// Each row pairs what the library warns about with what iconhost itself says. A text in the third
// column adds a refused run before the one that looks up the icon.
void IconHostTest::failedLookupCachesNoPicture_data()
{
    QTest::addColumn<Broken>("broken");
    QTest::addColumn<QString>("warning");
    // What iconhost says before it starts the library; empty: it starts.
    QTest::addColumn<QString>("unusable");
    QTest::newRow("no SQLite driver") << Broken::NoDriver << "cannot be read: no SQLite driver"
                                      << "has no SQLite driver in sqldrivers/ or plugins/sqldrivers/";
    QTest::newRow("no database file") << Broken::NoDatabase << "no icon database file"
                                      << "has no deviceicon.db";
    QTest::newRow("empty app folder") << Broken::EmptyAppDir << "no icon database file"
                                      << "no application folder given";
    QTest::newRow("not a database") << Broken::UnreadableDatabase << "cannot be read" << QString();
}

// Takes one folder through up to three runs: refused by iconhost, started with the setup still
// broken, and started after the repair. The folder must stay the same, because a picture wrongly
// cached by the failed run would only show up in the last one.
void IconHostTest::failedLookupCachesNoPicture()
{
    QFETCH(Broken, broken);
    QFETCH(QString, warning);
    QFETCH(QString, unusable);
    AppFolder folder;
    QVERIFY(folder.isValid());
    // appDir() ends in a separator, so the folder name is appended directly.
    const QString drivers = folder.appDir() + QStringLiteral("sqldrivers");
    QStringList arguments{QStringLiteral("--feed"), kRefusedFeed};
    switch (broken) {
    case Broken::NoDriver:
        QVERIFY(placeShipped(folder, Db::Standard));
        // Renamed, not deleted, so that the repair below can put the same drivers back.
        QVERIFY(QDir().rename(drivers, drivers + QStringLiteral(".off")));
        break;
    case Broken::NoDatabase:
        break;
    case Broken::EmptyAppDir:
        QVERIFY(placeShipped(folder, Db::Standard));
        // The database is in place here; the empty value after --app is all that breaks this
        // setup.
        arguments << QStringLiteral("--app") << QString();
        break;
    case Broken::UnreadableDatabase:
        QVERIFY(placeShipped(folder, Db::Garbage));
        break;
    }
    arguments << QStringLiteral("AB-12");
    if (!unusable.isEmpty()) {
        // Without a usable application folder iconhost says what is missing, in one line, and stops.
        const IconHostRun refused = IconHostRun::run(folder, arguments);
        QVERIFY(refused.finished && !refused.crashed);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(refused.answers.isEmpty());
        // Exactly one line feed means exactly one line, so neither a second message nor a usage
        // text may follow.
        QCOMPARE(refused.errorOutput.count(QLatin1Char('\n')), 1);
        QVERIFY2(refused.errorOutput.startsWith(QStringLiteral("iconhost: ")) && refused.errorOutput.contains(unusable),
                 qPrintable(refused.errorOutput));
        // With an empty --app there is no folder to name; the other refusals must say which folder
        // they mean.
        if (broken != Broken::EmptyAppDir)
            QVERIFY2(refused.errorOutput.contains(folder.appDir()), qPrintable(refused.errorOutput));
        // The rest of the command line stays as it was refused, so this switch alone makes
        // iconhost go on.
        arguments.prepend(QStringLiteral("--allow-default"));
    }
    const IconHostRun failed = IconHostRun::run(folder, arguments);
    QVERIFY2(failed.finished && !failed.crashed && failed.exitCode == 0, qPrintable(failed.errorOutput));
    const QString answer = failed.answers.value(0).second;
    QVERIFY2(CacheLayout::isInPictureFolder(folder.cacheDir(), answer), qPrintable(answer));
    // A host without Qt searches only the application folder's plug-in folders: no driver elsewhere.
    QCOMPARE(QFileInfo(answer).fileName(), FixtureNames::defaultPicture(64, 64));
    // Nothing drawn: neither the model's picture nor a default one.
    QCOMPARE(QDir(CacheLayout::pictureFolderOf(answer)).entryList({QStringLiteral("*.png")}, QDir::Files),
             QStringList());
    QVERIFY2(hasWarning(failed, warning), qPrintable(failed.errorOutput));
    QVERIFY2(failed.strayMessages().isEmpty(), qPrintable(failed.strayMessages().join(QLatin1Char('\n'))));

    // Once the setup is repaired, the model's own picture is drawn, not a blank one left behind.
    QDir().rename(drivers + QStringLiteral(".off"), drivers);
    // Done in every case: it supplies the missing file and replaces the garbage one, and after a
    // mere driver or folder problem it does no harm to write the same content again.
    QVERIFY(placeShipped(folder, Db::Standard));
    const IconHostRun repaired =
            IconHostRun::run(folder, {QStringLiteral("--feed"), kRefusedFeed, QStringLiteral("AB-12")});
    QVERIFY2(repaired.finished && !repaired.crashed && repaired.exitCode == 0, qPrintable(repaired.errorOutput));
    const QString own = repaired.answers.value(0).second;
    // Answers use the platform's separators.
    QCOMPARE(own, QDir::toNativeSeparators(own));
    QVERIFY2(CacheLayout::isInPictureFolder(folder.cacheDir(), own), qPrintable(own));
    QCOMPARE(QFileInfo(own).fileName(), QStringLiteral("AB-12_64x64.png"));
    // The file name alone would also fit a blank picture cached by the failed run; only the pixels
    // tell the two apart.
    QVERIFY(drawn(own));
}

// A cache folder that cannot be made must cost no more than a warning: the run still ends with
// status 0.
void IconHostTest::uncreatableCacheFolderIsWarned()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, Db::Standard));
    // A file where the cache folder's parent belongs.
    const QString parent = QFileInfo(folder.cacheDir()).path();
    // Only the grandparent is created, because the parent's name must stay free for the file. For
    // a cache folder x/y/z, x is made as a folder and y as a file, so z cannot come into being.
    QVERIFY(QDir().mkpath(QFileInfo(parent).path()));
    QVERIFY(TestFiles::writeFile(parent, "not a folder"));
    const IconHostRun run = IconHostRun::run(folder, {QStringLiteral("--feed"), kRefusedFeed, QStringLiteral("AB-12")});
    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY2(hasWarning(run, QStringLiteral("icon cache folder")), qPrintable(run.errorOutput));
    // Confirms that the obstacle held; otherwise the warning would have been about something else.
    QVERIFY(!QFileInfo(folder.cacheDir()).exists());
}

// Status 0 goes with answered models, 1 with a library that cannot be loaded, 2 with a command
// line that is rejected, and 3 with --strict when a default picture was among the answers. The
// rows with 1 or 2 expect no answer, while the one with 3 still expects both.
void IconHostTest::commandLineAndExitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("models");  // the models answered, in order
    QTest::addColumn<QString>("message");     // expected in the error output
    const QStringList none;

    QTest::newRow("model") << QStringList{"AB-12"} << 0 << QStringList{"AB-12"} << QString();
    QTest::newRow("short option that does not exist") << QStringList{"-v", "AB-12"} << 2 << none << "unknown option -v";
    QTest::newRow("long option that does not exist")
            << QStringList{"--verbose=1", "AB-12"} << 2 << none << "unknown option --verbose";
    QTest::newRow("value after =") << QStringList{"--size=16x16", "--style=dark", "AB-12"} << 0 << QStringList{"AB-12"}
                                   << QString();
    QTest::newRow("wrong value after =") << QStringList{"--size=16", "AB-12"} << 2 << none << "WIDTHxHEIGHT";
    // The option has to come last here: with anything behind it, that would be taken as its value.
    QTest::newRow("missing value") << QStringList{"AB-12", "--style"} << 2 << none << "missing value for --style";
    QTest::newRow("value given to a flag")
            << QStringList{"--strict=yes", "AB-12"} << 2 << none << "--strict takes no value";
    // The same -v that is an unknown option two arguments earlier in meaning is a model once it
    // follows "--", and it is answered in its place before AB-12.
    QTest::newRow("model after --") << QStringList{"--", "-v", "AB-12"} << 0 << QStringList{"-v", "AB-12"} << QString();
    QTest::newRow("library that does not load")
            << QStringList{"--library=/nonexistent/lib.so", "AB-12"} << 1 << none << "cannot load";
    QTest::newRow("strict, own pictures") << QStringList{"--strict", "AB-12"} << 0 << QStringList{"AB-12"} << QString();
    // AB-12 has its own picture and ZX-9999 does not, hence "1 of 2 requests".
    QTest::newRow("strict, default picture")
            << QStringList{"--strict", "AB-12", "ZX-9999"} << 3 << QStringList{"AB-12", "ZX-9999"} << "1 of 2 requests";
    QTest::newRow("default picture, not strict") << QStringList{"ZX-9999"} << 0 << QStringList{"ZX-9999"} << QString();
    QTest::newRow("no model") << QStringList{"--size=16x16"} << 2 << none
                              << "iconhost: no model given\nTry 'iconhost --help' for more information.\n";
    // A null model counts as a request, unlike the row above without any model, and its answer is
    // listed under the name "(null)".
    QTest::newRow("null model only") << QStringList{"--null-model"} << 0 << QStringList{"(null)"} << QString();
}

void IconHostTest::commandLineAndExitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, models);
    QFETCH(QString, message);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, Db::Standard));

    // The row's arguments go last. Put in front, a "--" would turn --feed into a model, and a
    // trailing --style would swallow it as its value.
    const IconHostRun run = IconHostRun::run(folder, QStringList{QStringLiteral("--feed"), kRefusedFeed} + arguments);

    QVERIFY(run.finished && !run.crashed);
    QVERIFY2(run.exitCode == exitCode, qPrintable(QString::number(run.exitCode) + QLatin1Char(' ') + run.errorOutput));
    QStringList answered;
    for (const auto &answer : run.answers)
        answered << answer.first;
    // Compares the number and the order of the answers as well as the names.
    QCOMPARE(answered, models);
    // Each string contains the empty one, so rows without a message check only the status and the
    // models.
    QVERIFY2(run.errorOutput.contains(message), qPrintable(run.errorOutput));
}

// No database is placed, so this also shows that --version works without one. The printed line
// arrives as the run's single answer, and only the major version is pinned.
void IconHostTest::versionIsPrinted()
{
    AppFolder folder;
    QVERIFY(folder.isValid());

    const IconHostRun run = IconHostRun::run(folder, {QStringLiteral("--version")});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.answers.size(), 1);
    QVERIFY2(run.answers[0].first.startsWith(QLatin1String("iconhost 1.")), qPrintable(run.answers[0].first));
}

// Windows hands a program's arguments in the ANSI code page unless it asks for UTF-16: the folders
// and the model must reach the library as the UTF-8 they are.
void IconHostTest::nonAsciiFoldersAndModel()
{
    // The ü is part of Latin-1 and the Ω is not, so a detour through that encoding would damage
    // the name.
    AppFolder folder(QStringLiteral("Prüfung Ω"));
    QVERIFY(folder.isValid());
    IconDbContent content = FixtureDb::standard(5, 2);
    const QString model = QStringLiteral("prüf-ω");
    // Only the model name is unusual; it points at the icon ic_ab12, so a failure here speaks of
    // the name and not of the drawing.
    content.models.append({model, QStringLiteral("ic_ab12")});
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), content));
    const QString downloadDir = folder.downloadDir() + QStringLiteral("/Übertragung ß");
    QVERIFY(QDir().mkpath(downloadDir));

    // --strict turns a default picture into status 3, so the status 0 expected below already
    // proves that the model was found under its non-ASCII name.
    const IconHostRun run = IconHostRun::run(folder,
                                             {QStringLiteral("--download"), QDir::toNativeSeparators(downloadDir),
                                              QStringLiteral("--feed"), kRefusedFeed, QStringLiteral("--strict"),
                                              QStringLiteral("--size=64x48"), model});

    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    // Only the refused feed is worth a warning: the folders were found.
    for (const QString &warning : run.warnings())
        QVERIFY2(warning.startsWith(QLatin1String("release feed could not be fetched")), qPrintable(warning));
    QCOMPARE(run.answers.size(), 1);
    QCOMPARE(run.answers[0].first, model);
    QVERIFY2(drawn(run.answers[0].second), qPrintable(run.answers[0].second));
    QVERIFY2(QFileInfo(run.answers[0].second).fileName().startsWith(model), qPrintable(run.answers[0].second));

    // The log lines name such folders intact (on Windows in the UTF-8 code page of iconhost's manifest).
    const QString missing = QDir::toNativeSeparators(downloadDir + QStringLiteral("/fehlt Ω"));
    const IconHostRun warned = IconHostRun::run(
            folder, {QStringLiteral("--download"), missing, QStringLiteral("--feed"), kRefusedFeed, model});
    QVERIFY2(warned.finished && warned.exitCode == 0, qPrintable(warned.errorOutput));
    QVERIFY2(hasWarning(warned, missing), qPrintable(warned.errorOutput));
}

// The guiless main creates a QCoreApplication, so no display is needed; loading a QImage works
// without one. The class is defined in this source file, which is why its moc output has to be
// included at the end.
QTEST_GUILESS_MAIN(IconHostTest)
#include "tst_iconhost.moc"
