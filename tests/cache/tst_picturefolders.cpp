// SPDX-License-Identifier: MIT
// The picture folders of the cache: their names for what determines a picture's pixels, the folder an
// instance answers from, the claims that keep it while a process uses it, and which folders are
// removed, with what. Another host process is this test program run as one.
#include "IconCacheName.h"
#include "InstancePictureFolder.h"
#include "PictureFolderClaim.h"
#include "PictureKey.h"
#include "PngCacheFile.h"
#include "ProcessClaim.h"
#include "StalePictureFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Starting point of the keys in these tests. The rows of the key test change parts of it, so a
// value used there has to differ from the one set here, such as version 6 against 5.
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

bool writeFile(const QString &path, const QByteArray &bytes = "x")
{
    // WriteOnly empties an existing file first. A write that takes fewer bytes than given counts
    // as failed.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes the folder's marker, or sets its time, daysAgo days back.
bool setMarkerTime(const QString &folder, int daysAgo)
{
    // ReadWrite creates a missing marker but does not empty an existing one, and setFileTime()
    // needs an open file.
    QFile marker(folder + QLatin1Char('/') + StalePictureFolders::markerName());
    return marker.open(QIODevice::ReadWrite)
            && marker.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysAgo), QFileDevice::FileModificationTime);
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
    return setMarkerTime(folder, daysAgo);
}

// Builds a well-formed folder name without a key: folderName('1') is "light-" and sixteen times 1.
// Different digits give different folders.
QString folderName(char digit, const char *style = "light")
{
    return QStringLiteral("%1-%2").arg(QLatin1String(style), QString(16, QLatin1Char(digit)));
}

// A child process gets just the number on its command line and builds the same key from it, so
// both processes come to the same folder name.
PictureKey keyOfVersion(int dbVersion)
{
    PictureKey key = baseKey();
    key.dbVersion = dbVersion;
    return key;
}

QStringList claimsIn(const QString &folder)
{
    QStringList claims;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (PictureFolderClaim::isClaimName(name))
            claims << name;
    }
    return claims;
}

// The test program run as another host process: answers from the picture folder of the key of that
// database version in the cache folder, says so, then either waits for its standard input to close and
// ends ("hold"), or ends at once without letting go, as a crash does ("crash").
int runOtherHost(const char *mode, const char *cache, const char *dbVersion)
{
    InstancePictureFolder folder;
    // The folder object has to live until the end of this function, since its destructor gives the
    // folder up in the hold case.
    folder.use(QString::fromLocal8Bit(cache), keyOfVersion(std::atoi(dbVersion)));
    // Printed after use() has returned, so whoever reads the line knows the folder is in use.
    // Output to a pipe is buffered; without the flush the reader could wait in vain.
    std::puts("using");
    std::fflush(stdout);
    // _Exit() runs no destructors, so the folder is not released. The code 3 is what
    // OtherUse::start() checks.
    if (qstrcmp(mode, "crash") == 0)
        std::_Exit(3);
    // Ends when the parent closes its write channel, and also when the parent dies, so no child is
    // left waiting.
    while (std::getchar() != EOF) { }
    return 0;
}

// Who else uses a picture folder.
enum class OtherUser
{
    Nobody,
    LivingProcess,
    CrashedProcess,
    // A second instance in the test's own process, which a check for other living processes alone
    // would miss.
    InstanceHere,
};

// Another user of the folder of a key, for as long as the object lives.
class OtherUse
{
public:
    OtherUse(OtherUser user, const QString &cache, int dbVersion) : m_user(user), m_cache(cache), m_version(dbVersion)
    {
    }
    ~OtherUse()
    {
        // The end of input lets a child in hold mode return normally, and the wait keeps it from
        // outliving this object. If no child was started, waitForFinished() returns at once.
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
    }

    // True once the other user uses the folder (or has ended, for a crash).
    bool start()
    {
        switch (m_user) {
        case OtherUser::Nobody:
            // The folder is made anyway, since the test writes files into it next.
            return QDir().mkpath(m_cache + QDir::separator() + keyOfVersion(m_version).folderName());
        case OtherUser::InstanceHere:
            m_here.use(m_cache, keyOfVersion(m_version));
            return true;
        case OtherUser::LivingProcess:
        case OtherUser::CrashedProcess:
            break;
        }
        const bool crash = m_user == OtherUser::CrashedProcess;
        // Runs this same program with three arguments, so main() sees argc 4 and goes to
        // runOtherHost().
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QLatin1String(crash ? "crash" : "hold"), m_cache, QString::number(m_version)});
        if (!m_process.waitForStarted(30000))
            return false;
        // Output can come in pieces, so this loops until a whole line is there. A child silent for
        // 30 seconds makes the start fail.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        if (m_process.readLine().trimmed() != "using")
            return false;
        // For a crash the child must also be gone, or it would still count as living. Exit code 3
        // shows that it left through _Exit() and not by some other failure.
        return !crash || (m_process.waitForFinished(30000) && m_process.exitCode() == 3);
    }

private:
    OtherUser m_user;
    QString m_cache;
    int m_version;
    QProcess m_process;
    InstancePictureFolder m_here;
};

}

// QFETCH and addColumn() need the column types as metatypes. The macro has to stand outside any
// namespace and after the type is defined.
Q_DECLARE_METATYPE(OtherUser)

Q_DECLARE_METATYPE(PictureKey)

class PictureFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a _data slot before the test of the same name, then runs that test once for
    // each row. Columns are fetched by name and type, so both slots must agree on them.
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
    void sweepSparesWhatALivingProcessClaims_data();
    void sweepSparesWhatALivingProcessClaims();
    void unfinishedWritesGoOnlyWhereNobodyElseWrites_data();
    void unfinishedWritesGoOnlyWhereNobodyElseWrites();
    void claimLastsWhileTheProcessUsesTheFolder();
};

void PictureFoldersTest::eachPartOfTheKeyNamesAnotherFolder_data()
{
    QTest::addColumn<PictureKey>("changed");
    // A row starts again from baseKey(), so changes do not add up and a failure points to the part
    // named by the row.
    PictureKey key = baseKey();
    key.style = IconStyle::Dark;
    QTest::newRow("style") << key;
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
    key.dbFile.clear();
    QTest::newRow("no database") << key;
    // Fields run into each other in no way: a colour that ends like a path starts.
    key = baseKey();
    // Without a mark between the fields both keys would read "#ffffff/opt/app/deviceicon.db": here
    // the path's first folder has moved into the colour.
    key.styleColour = QStringLiteral("#ffffff/opt");
    key.dbFile = QStringLiteral("/app/deviceicon.db");
    QTest::newRow("shifted text") << key;
}

void PictureFoldersTest::eachPartOfTheKeyNamesAnotherFolder()
{
    QFETCH(PictureKey, changed);
    const QString name = changed.folderName();
    QVERIFY(name != baseKey().folderName());
    QVERIFY(PictureKey::isFolderName(name));
    QCOMPARE(name.startsWith(QLatin1String("dark-")), changed.style == IconStyle::Dark);
    QCOMPARE(baseKey().folderName(), baseKey().folderName());
}

void PictureFoldersTest::onlyTheLibrarysNamesAreFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ours");
    QTest::newRow("light") << folderName('0') << true;
    QTest::newRow("dark") << folderName('f', "dark") << true;
    QTest::newRow("upper-case digits") << folderName('F') << false;
    QTest::newRow("other style") << folderName('0', "grey") << false;
    // Fifteen digits here and seventeen in the next row, one off the sixteen on either side.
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
    // Unequal sides show that width comes first; a square alone would hide a swap.
    QCOMPARE(IconCacheName::defaultFileName(128, 96), QStringLiteral("default_nas_128x96.png"));
    QCOMPARE(IconCacheName::defaultFileName(24, 24), QStringLiteral("default_nas_24x24.png"));
}

void PictureFoldersTest::sweepKeepsWhatIsUsedAndRemovesOnlyLibraryFiles()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir cache(root.path());
    const QStringList pictures{QStringLiteral("AB-12_64x48.png"), QStringLiteral("default_nas_16x16.png"),
                               QStringLiteral("AB-12_64x48.png.a1B2c3")};
    // Older than the other folders with library names, so only the callback can save it.
    QVERIFY(makeFolder(cache, folderName('1'), 30, pictures));                                    // in use
    // Not in use, but the most recently used of the others, which a sweep spares.
    QVERIFY(makeFolder(cache, folderName('2'), 2, pictures));                                     // the one before
    QVERIFY(makeFolder(cache, folderName('3'), 5, pictures));                                     // stale
    QVERIFY(makeFolder(cache, folderName('4', "dark"), 9, pictures + QStringList{"notes.txt"}));  // stale, a host file
    QVERIFY(makeFolder(cache, QStringLiteral("mine"), 40, pictures));                             // not the library's
    QVERIFY(writeFile(cache.filePath(QStringLiteral("AB-12_64x48.png"))));
    // The callback compares text, so this has to be spelled with the same separators as the paths
    // sweep() hands out.
    const QString inUse = QDir::toNativeSeparators(cache.filePath(folderName('1')));

    StalePictureFolders::sweep(QDir::toNativeSeparators(cache.path()),
                               [&](const QString &path) { return path == inUse; });

    const QStringList all = pictures + QStringList{StalePictureFolders::markerName()};
    QCOMPARE(QDir(cache.filePath(folderName('1'))).entryList(QDir::Files).size(), all.size());
    QCOMPARE(QDir(cache.filePath(folderName('2'))).entryList(QDir::Files).size(), all.size());
    QVERIFY(!cache.exists(folderName('3')));
    // Pictures and marker go, while the host's file stays and keeps its folder.
    QCOMPARE(QDir(cache.filePath(folderName('4', "dark"))).entryList(QDir::Files), QStringList{"notes.txt"});
    // Older than the stale folders and full of picture names, yet kept, because the folder's own
    // name is not the library's.
    QCOMPARE(QDir(cache.filePath(QStringLiteral("mine"))).entryList(QDir::Files).size(), all.size());
    QVERIFY(cache.exists(QStringLiteral("AB-12_64x48.png")));
}

void PictureFoldersTest::sweepTakesOnlyPicturesAndTheirTemporaryFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("picture") << "AB-12_64x48.png" << true;
    QTest::newRow("sizes a host passed negative") << "AB_-1x-5.png" << true;
    QTest::newRow("model with underscores") << "a_b_x_1x2.png" << true;
    QTest::newRow("default picture") << "default_nas_16x16.png" << true;
    // Six characters after the dot mark a temporary file; rows below try three and seven.
    QTest::newRow("unfinished write") << "AB-12_64x48.png.a1B2c3" << true;
    QTest::newRow("no height") << "AB-12_64.png" << false;
    QTest::newRow("no digits") << "AB_x.png" << false;
    QTest::newRow("no underscore") << "AB-12-64x48.png" << false;
    QTest::newRow("other suffix") << "AB-12_64x48.png.bak" << false;
    QTest::newRow("seven characters after the dot") << "AB-12_64x48.png.a1B2c3d" << false;
    QTest::newRow("host file") << "notes.txt" << false;
    // The ending alone is not enough: the name before it has to be a picture's.
    QTest::newRow("unfinished write of a host file") << "notes.txt.a1B2c3" << false;
}

void PictureFoldersTest::sweepTakesOnlyPicturesAndTheirTemporaryFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir cache(root.path());
    // Without this newer folder, the one under test would itself be the most recently used and be
    // spared whatever it holds.
    QVERIFY(makeFolder(cache, folderName('1'), 1, {}));      // the most recently used one, kept
    QVERIFY(makeFolder(cache, folderName('2'), 5, {name}));  // stale

    StalePictureFolders::sweep(QDir::toNativeSeparators(cache.path()), [](const QString &) { return false; });

    // Both checks turn on one answer: a taken file must leave the folder empty and removed, while
    // a file not taken keeps its folder.
    QCOMPARE(QFile::exists(cache.filePath(folderName('2') + QLatin1Char('/') + name)), !taken);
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
    StalePictureFolders::markUsed(QDir::toNativeSeparators(dir.filePath(folderName('1'))));
    // The marker was three days old; a time later than two days ago shows that it was renewed,
    // with room for coarse file times.
    QVERIFY(QFileInfo(dir.filePath(folderName('1') + QLatin1Char('/') + StalePictureFolders::markerName()))
                    .lastModified()
            > longAgo.addDays(1));

#ifndef Q_OS_UNIX
    // QSKIP returns from the test here, so the part above still runs on Windows.
    QSKIP("a symbolic link needs privileges on Windows");
#endif
    const QString hostFile = dir.filePath(QStringLiteral("host.txt"));
    QVERIFY(writeFile(hostFile, "the host's own text"));
    {
        QFile file(hostFile);
        // WriteOnly would empty the file and spoil the text compared at the end.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    QVERIFY(dir.mkpath(folderName('2')));
    QVERIFY(QFile::link(hostFile,
                        dir.filePath(folderName('2') + QLatin1Char('/') + StalePictureFolders::markerName())));

    StalePictureFolders::markUsed(QDir::toNativeSeparators(dir.filePath(folderName('2'))));

    QFile file(hostFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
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
        QVERIFY(folder.current().path().isEmpty());
        QVERIFY(folder.current().prefix().empty());

        folder.use(cache, older);
        // A pointer and not a copy: the checks below show that the object itself stays in place
        // for readers that still hold it.
        const PictureFolder *first = &folder.current();
        QCOMPARE(first->path(), cache + QDir::separator() + older.folderName());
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
        other.use(cache, third);
        QVERIFY(QDir(first->path()).exists());
        QVERIFY(QDir(folder.current().path()).exists());
    }
    // Once no instance uses them, a new start keeps only the most recently used of them.
    PictureKey fourth = baseKey();
    fourth.dbVersion = 8;
    InstancePictureFolder later;
    later.use(cache, fourth);
    // The block left the folders of versions 5, 6 and 7 unclaimed. One of them stays as the most
    // recently used, and with version 8 that makes two.
    QCOMPARE(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

void PictureFoldersTest::sweepSparesWhatALivingProcessClaims_data()
{
    QTest::addColumn<OtherUser>("other");
    QTest::addColumn<bool>("kept");
    QTest::newRow("living process") << OtherUser::LivingProcess << true;
    QTest::newRow("crashed process") << OtherUser::CrashedProcess << false;
}

// The other process's folder is the least recently used one: only its claim can keep it.
void PictureFoldersTest::sweepSparesWhatALivingProcessClaims()
{
    QFETCH(OtherUser, other);
    QFETCH(bool, kept);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString cache = QDir::toNativeSeparators(root.path());
    const QString claimed = QDir(cache).filePath(keyOfVersion(10).folderName());
    const QString picture = claimed + QStringLiteral("/AB-12_64x48.png");
    // Declared after root and so destroyed before it: the child is told to end before the
    // temporary folder is removed.
    OtherUse use(other, cache, 10);
    QVERIFY(use.start());
    // Holds for the crash as well: its claim file is left behind, so the sweep must tell a dead
    // claim from a living one.
    QCOMPARE(claimsIn(claimed).size(), 1);
    QVERIFY(writeFile(picture));
    // Set after start(), so that nothing done by the other process makes the folder look recently
    // used.
    QVERIFY(setMarkerTime(claimed, 30));
    // At one day against thirty, it takes the place of the folder spared as most recent, which the
    // claimed one would otherwise get in the crash row.
    QVERIFY(makeFolder(QDir(cache), folderName('1'), 1, {}));  // the most recently used one

    InstancePictureFolder mine;
    mine.use(cache, keyOfVersion(11));

    QCOMPARE(QFileInfo::exists(picture), kept);
    QCOMPARE(QFileInfo::exists(claimed), kept);
    QVERIFY(QFileInfo::exists(QDir(cache).filePath(folderName('1'))));
}

void PictureFoldersTest::unfinishedWritesGoOnlyWhereNobodyElseWrites_data()
{
    QTest::addColumn<OtherUser>("other");
    QTest::addColumn<bool>("removed");
    QTest::newRow("nobody") << OtherUser::Nobody << true;
    QTest::newRow("living process") << OtherUser::LivingProcess << false;
    QTest::newRow("crashed process") << OtherUser::CrashedProcess << true;
    QTest::newRow("another instance here") << OtherUser::InstanceHere << false;
}

// A temporary file just written: whether it is a leftover, only the claims tell.
void PictureFoldersTest::unfinishedWritesGoOnlyWhereNobodyElseWrites()
{
    QFETCH(OtherUser, other);
    QFETCH(bool, removed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString cache = QDir::toNativeSeparators(root.path());
    const QString folder = QDir(cache).filePath(keyOfVersion(20).folderName());
    OtherUse use(other, cache, 20);
    // In the row for nobody this only makes the folder, without which the writes below would fail.
    QVERIFY(use.start());
    const QString unfinished = folder + QStringLiteral("/AB-12_64x48.png.AbCdEf");
    const QString hostFile = folder + QStringLiteral("/notes.txt.AbCdEf");
    QVERIFY(writeFile(unfinished));
    QVERIFY(writeFile(hostFile));

    InstancePictureFolder mine;
    // The same key as the other user's, so the leftover lies in the very folder this instance
    // takes up.
    mine.use(cache, keyOfVersion(20));

    QCOMPARE(QFileInfo::exists(unfinished), !removed);
    QVERIFY(QFileInfo::exists(hostFile));
}

void PictureFoldersTest::claimLastsWhileTheProcessUsesTheFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString cache = QDir::toNativeSeparators(root.path());
    const QString folder = cache + QDir::separator() + keyOfVersion(30).folderName();
    auto first = std::make_unique<InstancePictureFolder>();
    first->use(cache, keyOfVersion(30));
    const QStringList claims = claimsIn(folder);
    QCOMPARE(claims.size(), 1);
    QVERIFY(ProcessClaim::isClaimed(folder + QDir::separator() + claims.first()));
    {
        InstancePictureFolder second;
        second.use(cache, keyOfVersion(30));
        // A second instance in one process adds no claim of its own and, as the check after the
        // block shows, its end does not take the first one's away.
        QCOMPARE(claimsIn(folder), claims);
    }
    QCOMPARE(claimsIn(folder), claims);

    // The folder removed from outside: the write that makes it again claims it again. (On Windows the
    // claim, a file held open, keeps the folder and itself.)
    QDir(folder).removeRecursively();
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(PngCacheFile::save(image, folder + QDir::separator() + QStringLiteral("AB-12_4x4.png")));
    const QStringList again = claimsIn(folder);
    QCOMPARE(again.size(), 1);
    QVERIFY(ProcessClaim::isClaimed(folder + QDir::separator() + again.first()));

    // The last user lets go, and marks the folder used as it does.
    QVERIFY(setMarkerTime(folder, 30));
    first.reset();
    QVERIFY(claimsIn(folder).isEmpty());
    QVERIFY(QFileInfo(folder + QLatin1Char('/') + StalePictureFolders::markerName()).lastModified()
            > QDateTime::currentDateTimeUtc().addDays(-1));
}

int main(int argc, char *argv[])
{
    // Comes before the application object and qExec(), which would take "hold" for the name of a
    // test to run.
    if (argc == 4 && (qstrcmp(argv[1], "hold") == 0 || qstrcmp(argv[1], "crash") == 0))
        return runOtherHost(argv[1], argv[2], argv[3]);
    // OtherUse::start() needs the application object to find this program's path.
    QCoreApplication app(argc, argv);
    PictureFoldersTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_picturefolders.moc"
