// SPDX-License-Identifier: MIT
// The picture folders of the cache: their names for what determines a picture's pixels, the folder an
// instance answers from, and which folders are removed, with what.
#include "IconCacheName.h"
#include "InstancePictureFolder.h"
#include "PictureKey.h"
#include "StalePictureFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests how picture folders are named, swept and held by instances, working on real files in
// temporary folders. The helpers build a fixed key, folder names of the accepted form and folders
// whose marker file carries a chosen age. The naming tests change one key at a time and compare
// names; the sweep and marker tests lay out folders, make one call and look at what is left on
// disk. The last test runs several InstancePictureFolder objects over one cache, where their
// lifetimes decide which folders survive.
PictureKey baseKey()
{
    PictureKey key;
    key.style = IconStyle::Light;
    key.styleColour = QStringLiteral("#ffffff");
    key.dbFile = QStringLiteral("/opt/app/deviceicon.db");
    key.dbVersion = 5;
    key.styleVersion = 2;
    return key;
}

// Opening for writing empties an existing file. The result is true only if the write took all the
// bytes, so a test does not go on with half a fixture.
bool writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A picture folder used daysAgo days ago, with the given files in it.
bool makeFolder(const QDir &cache, const QString &name, int daysAgo, const QStringList &files)
{
    if (!cache.mkpath(name))
        return false;
    const QString folder = cache.filePath(name);
    for (const QString &file : files) {
        if (!writeFile(folder + QLatin1Char('/') + file))
            return false;
    }
    // The age of a folder is the modification time of its marker, so 30 for daysAgo dates the
    // marker 30 days back. The file must be open when its time is set, and opening it also creates
    // it.
    QFile marker(folder + QLatin1Char('/') + StalePictureFolders::markerName());
    return marker.open(QIODevice::WriteOnly)
            && marker.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysAgo), QFileDevice::FileModificationTime);
}

// Repeats one digit 16 times: '1' gives "light-1111111111111111". Different digits give folders
// that cannot collide.
QString folderName(char digit, const char *style = "light")
{
    return QStringLiteral("%1-%2").arg(QLatin1String(style), QString(16, QLatin1Char(digit)));
}

}

// Lets QTest carry a PictureKey in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(PictureKey)

class PictureFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void eachPartOfTheKeyNamesAnotherFolder_data();
    void eachPartOfTheKeyNamesAnotherFolder();
    void onlyTheLibrarysNamesAreFolderNames_data();
    void onlyTheLibrarysNamesAreFolderNames();
    void defaultPictureIsNamedForItsSize();
    void sweepKeepsWhatIsUsedAndRemovesOnlyLibraryFiles();
    void sweepTakesOnlyPicturesAndTheirTemporaryFiles_data();
    void sweepTakesOnlyPicturesAndTheirTemporaryFiles();
    void markingTouchesOnlyTheLibrarysOwnMarker();
    void instanceKeepsEveryFolderItUsed();
};

void PictureFoldersTest::eachPartOfTheKeyNamesAnotherFolder_data()
{
    QTest::addColumn<PictureKey>("changed");
    PictureKey key = baseKey();
    key.style = IconStyle::Dark;
    QTest::newRow("style") << key;
    // The key starts afresh from the base before each row, so a row shows the effect of its own
    // change alone.
    key = baseKey();
    key.styleColour = QStringLiteral("#fefefe");
    QTest::newRow("style colour") << key;
    key = baseKey();
    key.dbFile = QStringLiteral("/home/u/dl/deviceicon_dl.db");
    QTest::newRow("database file") << key;
    key = baseKey();
    key.dbVersion = 6;
    QTest::newRow("database version") << key;
    key = baseKey();
    key.styleVersion = 3;
    QTest::newRow("style version") << key;
    key = baseKey();
    // Only the file is cleared and the versions stay, so the name must change through the path
    // alone.
    key.dbFile.clear();
    QTest::newRow("no database") << key;
    // Fields run into each other in no way: a colour that ends like a path starts.
    key = baseKey();
    // Put together without a boundary, colour and path read "#ffffff/opt/app/deviceicon.db" in
    // this key and in the base key alike. The names differ only if the boundary between the fields
    // counts.
    key.styleColour = QStringLiteral("#ffffff/opt");
    key.dbFile = QStringLiteral("/app/deviceicon.db");
    QTest::newRow("shifted text") << key;
}

void PictureFoldersTest::eachPartOfTheKeyNamesAnotherFolder()
{
    QFETCH(PictureKey, changed);
    const QString name = changed.folderName();
    QVERIFY(name != baseKey().folderName());
    // The naming and the recognition must agree: a name that isFolderName refused would belong to
    // a folder the library does not know as its own.
    QVERIFY(PictureKey::isFolderName(name));
    QCOMPARE(name.startsWith(QLatin1String("dark-")), changed.style == IconStyle::Dark);
    // Two keys built separately from equal values give one name, so pictures stored under a key
    // can be found again under an equal one.
    QCOMPARE(baseKey().folderName(), baseKey().folderName());
}

void PictureFoldersTest::onlyTheLibrarysNamesAreFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    QTest::newRow("light") << folderName('0') << true;
    QTest::newRow("dark") << folderName('f', "dark") << true;
    // Upper-case digits are refused although the same digits in lower case are accepted, so the
    // match is exact about case.
    QTest::newRow("upper-case digits") << folderName('F') << false;
    QTest::newRow("other style") << folderName('0', "grey") << false;
    // These two rows have 15 and 17 digits, one to either side of the required 16.
    QTest::newRow("too short") << QStringLiteral("light-0123456789abcde") << false;
    QTest::newRow("too long") << QStringLiteral("light-0123456789abcdef0") << false;
    QTest::newRow("host folder") << QStringLiteral("light") << false;
}

void PictureFoldersTest::onlyTheLibrarysNamesAreFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, ours);
    QCOMPARE(PictureKey::isFolderName(name), ours);
}

void PictureFoldersTest::defaultPictureIsNamedForItsSize()
{
    // Unequal sides show that the width comes first; the square size below could not reveal a
    // swap.
    QCOMPARE(IconCacheName::defaultFileName(128, 96), QStringLiteral("default_nas_128x96.png"));
    QCOMPARE(IconCacheName::defaultFileName(24, 24), QStringLiteral("default_nas_24x24.png"));
}

void PictureFoldersTest::sweepKeepsWhatIsUsedAndRemovesOnlyLibraryFiles()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir cache(root.path());
    // The third name is a picture still being written: the final name plus a dot and six
    // characters.
    const QStringList pictures{QStringLiteral("AB-12_64x48.png"), QStringLiteral("default_nas_16x16.png"),
                               QStringLiteral("AB-12_64x48.png.a1B2c3")};
    // The oldest of the light folders, so only the in-use answer can save it, not its age.
    QVERIFY(makeFolder(cache, folderName('1'), 30, pictures));                                    // in use
    QVERIFY(makeFolder(cache, folderName('2'), 2, pictures));                                     // the one before
    // Neither in use nor the latest used of the rest, since folder 2 is three days younger, so it
    // has to go completely.
    QVERIFY(makeFolder(cache, folderName('3'), 5, pictures));                                     // stale
    QVERIFY(makeFolder(cache, folderName('4', "dark"), 9, pictures + QStringList{"notes.txt"}));  // stale, a host file
    QVERIFY(makeFolder(cache, QStringLiteral("mine"), 40, pictures));                             // not the library's
    QVERIFY(writeFile(cache.filePath(QStringLiteral("AB-12_64x48.png"))));
    // The callback compares paths as plain text, so this one is built with native separators like
    // the path given to the sweep.
    const QString inUse = QDir::toNativeSeparators(cache.filePath(folderName('1')));

    StalePictureFolders::sweep(QDir::toNativeSeparators(cache.path()),
                               [&](const QString &path) { return path == inUse; });

    // Three pictures and the marker, so an untouched folder holds four files.
    const QStringList all = pictures + QStringList{StalePictureFolders::markerName()};
    QCOMPARE(QDir(cache.filePath(folderName('1'))).entryList(QDir::Files).size(), all.size());
    QCOMPARE(QDir(cache.filePath(folderName('2'))).entryList(QDir::Files).size(), all.size());
    QVERIFY(!cache.exists(folderName('3')));
    // The pictures and the marker are gone, but the folder stays because the host's file is still
    // in it.
    QCOMPARE(QDir(cache.filePath(folderName('4', "dark"))).entryList(QDir::Files), QStringList{"notes.txt"});
    QCOMPARE(QDir(cache.filePath(QStringLiteral("mine"))).entryList(QDir::Files).size(), all.size());
    // A picture lying directly in the cache, outside any picture folder, is not touched even
    // though its name fits.
    QVERIFY(cache.exists(QStringLiteral("AB-12_64x48.png")));
}

void PictureFoldersTest::sweepTakesOnlyPicturesAndTheirTemporaryFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("picture") << "AB-12_64x48.png" << true;
    QTest::newRow("sizes a host passed negative") << "AB_-1x-5.png" << true;
    // The model may hold underscores itself: here it is "a_b_x", and the size "1x2" follows the
    // last underscore.
    QTest::newRow("model with underscores") << "a_b_x_1x2.png" << true;
    QTest::newRow("default picture") << "default_nas_16x16.png" << true;
    // Six characters after the picture's name mark an unfinished write. The rows below with three
    // ("bak") and seven show that the length is exact.
    QTest::newRow("unfinished write") << "AB-12_64x48.png.a1B2c3" << true;
    QTest::newRow("no height") << "AB-12_64.png" << false;
    QTest::newRow("no digits") << "AB_x.png" << false;
    QTest::newRow("no underscore") << "AB-12-64x48.png" << false;
    QTest::newRow("other suffix") << "AB-12_64x48.png.bak" << false;
    QTest::newRow("seven characters after the dot") << "AB-12_64x48.png.a1B2c3d" << false;
    QTest::newRow("host file") << "notes.txt" << false;
    // The six-character ending is not enough by itself; what stands before it must be a picture's
    // name.
    QTest::newRow("unfinished write of a host file") << "notes.txt.a1B2c3" << false;
}

void PictureFoldersTest::sweepTakesOnlyPicturesAndTheirTemporaryFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir cache(root.path());
    // The sweep spares the latest used folder even when nobody uses it. Without this younger one,
    // the folder under test would be spared itself and no file in it would be taken.
    QVERIFY(makeFolder(cache, folderName('1'), 1, {}));      // the most recently used one, kept
    QVERIFY(makeFolder(cache, folderName('2'), 5, {name}));  // stale

    StalePictureFolders::sweep(QDir::toNativeSeparators(cache.path()), [](const QString &) { return false; });

    QCOMPARE(QFile::exists(cache.filePath(folderName('2') + QLatin1Char('/') + name)), !taken);
    // The folder goes exactly when its only file besides the marker was taken, since a file left
    // behind keeps it in place.
    QCOMPARE(cache.exists(folderName('2')), !taken);
}

// A marker that is a link to another file would otherwise have that file emptied or its time changed.
void PictureFoldersTest::markingTouchesOnlyTheLibrarysOwnMarker()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
    QVERIFY(makeFolder(dir, folderName('1'), 3, {}));
    // The marker was dated three days back and should now carry about the present time. Asking for
    // more than one day after longAgo leaves about two days of room for clock and file system
    // differences.
    StalePictureFolders::markUsed(QDir::toNativeSeparators(dir.filePath(folderName('1'))));
    QVERIFY(QFileInfo(dir.filePath(folderName('1') + QLatin1Char('/') + StalePictureFolders::markerName()))
                    .lastModified()
            > longAgo.addDays(1));

#ifndef Q_OS_UNIX
    QSKIP("a symbolic link needs privileges on Windows");
#endif
    const QString hostFile = dir.filePath(QStringLiteral("host.txt"));
    QVERIFY(writeFile(hostFile, "the host's own text"));
    {
        // ReadWrite keeps the text, where WriteOnly would empty the file. The inner block closes
        // the file before the link to it is made and used.
        QFile file(hostFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    QVERIFY(dir.mkpath(folderName('2')));
    // The marker of folder 2 is now a link, so opening or dating it without a check would reach
    // the host's file.
    QVERIFY(QFile::link(hostFile,
                        dir.filePath(folderName('2') + QLatin1Char('/') + StalePictureFolders::markerName())));

    StalePictureFolders::markUsed(QDir::toNativeSeparators(dir.filePath(folderName('2'))));

    QFile file(hostFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The text and the time are checked separately, because emptying the file and changing its
    // date are two different ways to harm it.
    QCOMPARE(file.readAll(), QByteArray("the host's own text"));
    QCOMPARE(QFileInfo(hostFile).lastModified().toUTC(), longAgo);
}

void PictureFoldersTest::instanceKeepsEveryFolderItUsed()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString cache = QDir::toNativeSeparators(root.path());
    PictureKey older = baseKey();
    PictureKey newer = baseKey();
    newer.dbVersion = 6;
    {
        InstancePictureFolder folder;
        // Before the first use there is no folder, and both path and prefix are empty.
        QVERIFY(folder.current().path().isEmpty());
        QVERIFY(folder.current().prefix().empty());

        folder.use(cache, older);
        // The address is kept to show that the object stays in place: using the same key again
        // must return this very object, and moving to another key must leave it readable.
        const PictureFolder *first = &folder.current();
        QCOMPARE(first->path(), cache + QDir::separator() + older.folderName());
        // The prefix is the path with a separator at its end, so a file name can be appended to it
        // directly.
        QCOMPARE(QString::fromStdString(first->prefix()), first->path() + QDir::separator());
        QVERIFY(QDir(first->path()).exists());
        folder.use(cache, older);
        QCOMPARE(&folder.current(), first);

        folder.use(cache, newer);
        QCOMPARE(folder.current().path(), cache + QDir::separator() + newer.folderName());
        // A request that read the first folder still reads it, and it stays on disk.
        QCOMPARE(first->path(), cache + QDir::separator() + older.folderName());
        QVERIFY(QDir(first->path()).exists());

        // Another instance starting in a third folder leaves both of this instance's folders.
        PictureKey third = baseKey();
        third.dbVersion = 7;
        InstancePictureFolder other;
        // At this point three folders exist, and two of them belong to an instance that is still
        // alive, so this start must not remove either.
        other.use(cache, third);
        QVERIFY(QDir(first->path()).exists());
        QVERIFY(QDir(folder.current().path()).exists());
    }
    // Once no instance uses them, a new start keeps only the most recently used of them.
    PictureKey fourth = baseKey();
    fourth.dbVersion = 8;
    // Both earlier instances ended with the block above, so their three folders are no longer held
    // by anyone.
    InstancePictureFolder later;
    later.use(cache, fourth);
    // Two of the three old folders are removed and one stays, which together with the new
    // instance's own folder makes 2.
    QCOMPARE(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

QTEST_GUILESS_MAIN(PictureFoldersTest)
#include "tst_picturefolders.moc"
