// SPDX-License-Identifier: MIT
// At start the library removes the temporary files a crash left behind in its picture folder (of
// pictures, whatever their age: no other process claims the folder, so nobody is writing them) and in
// the download folder (of the installed database and the update's record, whatever their age: they are
// written only under the folder's claim, which nobody holds); every other file stays, also in a
// download folder the update does not use.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "RefusedFeed.h"
#include "TalServerIconLib.h"

#include <QLibrary>
#include <QtTest>

class LeftoversTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyLeftoversOfTheLibraryGo_data();
    void onlyLeftoversOfTheLibraryGo();
    void cleanupTestCase();

private:
    // The folder a row names: the instance's picture folder, the download folder, or one the update
    // does not use.
    QString folderOf(const QString &where) const;
    // Plants the rows of the folder where, or of every other folder.
    bool plantRows(bool inPictureFolder) const;

    QLibrary m_library;
    UninitialIconLibDllFn m_uninitial = nullptr;
    TalIconLibHandle m_handle = nullptr;
    AppFolder m_folder;
    QString m_pictureFolder;
    // A download folder named relative to the current folder: the update is off, nothing is removed.
    QTemporaryDir m_current;
};

namespace {
struct Planted
{
    const char *row;
    const char *where;
    const char *name;
    int minutesAgo;
    bool folder;
    bool removed;
};

const Planted kPlanted[] = {
        {"picture's, old", "cache", "ZN-100_64x48.png.AbCdEf", 60, false, true},
        {"default picture's, old", "cache", "default_nas.png.QwErTy", 6, false, true},
        {"picture's, just written", "cache", "ZN-100_32x32.png.AbCdEf", 0, false, true},
        {"a picture", "cache", "ZN-100_16x16.png", 60, false, false},
        {"not a picture's", "cache", "notes.txt.AbCdEf", 60, false, false},
        {"five letters", "cache", "ZN-100_8x8.png.AbCdE", 60, false, false},
        {"seven letters", "cache", "ZN-100_8x8.png.AbCdEfG", 60, false, false},
        {"not letters", "cache", "ZN-100_8x8.png.Ab-dEf", 60, false, false},
        {"a folder", "cache", "ZN-100_9x9.png.AbCdEf", 60, true, false},
        {"database's, old", "download", "deviceicon_dl.db.AbCdEf", 60, false, true},
        // Written only under the download folder's claim, which nobody holds: a crash's, however young.
        {"database's, just written", "download", "deviceicon_dl.db.XyZxYz", 0, false, true},
        {"next database's, old", "download", "deviceicon_dl.next.db.AbCdEf", 60, false, true},
        {"update record's, old", "download", "deviceicon_dl.update.AbCdEf", 60, false, true},
        {"the shipped name's", "download", "deviceicon.db.AbCdEf", 60, false, false},
        {"a picture's in the download folder", "download", "a.png.AbCdEf", 60, false, false},
        {"the host's own", "download", "host.db.AbCdEf", 60, false, false},
        {"another letter case", "download", "DEVICEICON_DL.DB.QqQqQq", 60, false, false},
        {"update off", "relative download", "deviceicon_dl.db.AbCdEf", 60, false, false},
};

// A file (or folder) last written minutesAgo minutes ago.
bool plant(const QString &path, int minutesAgo, bool folder)
{
    if (folder)
        return QDir().mkpath(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("partial") == 7 && file.flush()
            && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo),
                                QFileDevice::FileModificationTime);
}
}

QString LeftoversTest::folderOf(const QString &where) const
{
    if (where == QLatin1String("cache"))
        return m_pictureFolder;
    if (where == QLatin1String("download"))
        return m_folder.downloadDir();
    return m_current.filePath(QStringLiteral("download"));
}

bool LeftoversTest::plantRows(bool inPictureFolder) const
{
    for (const Planted &file : kPlanted) {
        if ((QLatin1String(file.where) == QLatin1String("cache")) != inPictureFolder)
            continue;
        if (!plant(folderOf(QLatin1String(file.where)) + QLatin1Char('/') + QLatin1String(file.name), file.minutesAgo,
                   file.folder)) {
            qWarning("cannot plant %s", file.row);
            return false;
        }
    }
    return true;
}

void LeftoversTest::initTestCase()
{
    QVERIFY(m_folder.isValid() && m_current.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.dataHome()));
    QVERIFY(FixtureDb::write(m_folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    for (const char *where : {"download", "relative download"})
        QVERIFY(QDir().mkpath(folderOf(QLatin1String(where))));
    QVERIFY(plantRows(false));

    m_library.setFileName(AppFolder::libraryPath());
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    auto initial = reinterpret_cast<InitialIconLibDllFn>(m_library.resolve("InitialIconLibDll"));
    m_uninitial = reinterpret_cast<UninitialIconLibDllFn>(m_library.resolve("UninitialIconLibDll"));
    QVERIFY(initial && m_uninitial);
    const QByteArray appDir = QFile::encodeName(m_folder.appDir());
    const QString startFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_current.path()));
    m_uninitial(initial(appDir.constData(), "download", 1, kRefusedFeed, 0));
    QVERIFY(QDir::setCurrent(startFolder));
    // The same application folder and style: the next instance answers from the same picture folder.
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
                     + FixtureNames::cacheFolder());
    const QStringList pictureFolders = cache.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(pictureFolders.size(), 1);
    m_pictureFolder = cache.filePath(pictureFolders.first());
    QVERIFY(plantRows(true));
    m_handle = initial(appDir.constData(), QFile::encodeName(m_folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
    QVERIFY(m_handle);
}

void LeftoversTest::onlyLeftoversOfTheLibraryGo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("removed");
    for (const Planted &file : kPlanted)
        QTest::newRow(file.row) << folderOf(QLatin1String(file.where)) + QLatin1Char('/') + QLatin1String(file.name)
                                << file.removed;
}

void LeftoversTest::onlyLeftoversOfTheLibraryGo()
{
    QFETCH(QString, path);
    QFETCH(bool, removed);
    QCOMPARE(QFileInfo::exists(path), !removed);
}

void LeftoversTest::cleanupTestCase()
{
    if (m_uninitial)
        m_uninitial(m_handle);
}

QTEST_GUILESS_MAIN(LeftoversTest)
#include "tst_leftovers.moc"
