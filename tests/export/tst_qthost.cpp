// SPDX-License-Identifier: MIT
// The library loaded by a host that owns its Qt application object.
#include "AppFolder.h"
#include "CacheLayout.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "LogCapture.h"
#include "PixelCensus.h"
#include "RefusedFeed.h"
#include "TalServerIconLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QSqlDatabase>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {
// A Qt host's per-user data folder includes its application name.
QString cacheDir()
{
    // Worked out afresh at each call, so the result follows the application name of the moment:
    // after setApplicationName() it names another folder. A test that renames the host has to keep
    // the earlier value.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
            + FixtureNames::cacheFolder();
}

// The picture of an answer, read as a host on another thread reads it. On Windows (seen under Wine)
// a file that another thread has just renamed into place cannot be opened for a moment, so a read
// that fails is tried again, for at most a second.
QImage readAnswer(const QString &path)
{
    // A missing file ends the loop at once; only one that exists but cannot be read is waited for,
    // 100 tries of 10 ms each. A picture that stays unreadable comes back null, and its size then
    // fails the caller's comparison.
    QImage picture(path);
    for (int attempt = 0; picture.isNull() && attempt < 100 && QFileInfo::exists(path); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        picture = QImage(path);
    }
    return picture;
}
}

// Qt Test runs the slots in the order declared here, and that order counts: SimpleTest is asked
// before the first start, and the host's plug-in paths are read before any instance has added to
// them. The loaded library and the database in m_folder serve the tests that need no folder of
// their own.
class QtHostTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void simpleTestBeforeAnyInstance();
    void nullHandles();
    void keepsTheHostApplicationAndSetsPluginRoots();
    void cachedFileIsAnsweredWithoutDatabase();
    void nullAnswerBufferIsNotWritten();
    void failedLookupCachesNoPicture();
    void unsafeModelNamesStayInTheCacheFolder_data();
    void unsafeModelNamesStayInTheCacheFolder();
    void startAndEndOnAnyThread_data();
    void startAndEndOnAnyThread();
    void instancesAliveTogetherEachAnswer();
    void lightAndDarkInstancesEachGetTheirColour();
    void emptyPictureIsDrawnAgain_data();
    void emptyPictureIsDrawnAgain();
    void removedPictureFolderIsMadeAgain();
    void dataFolderChangesWhileThreadsAsk();

private:
    // Starts an instance of style 1 with the refused feed. The caller owns the handle and ends it
    // with m_uninitial.
    TalIconLibHandle start(const AppFolder &folder) const;
    // The answer for AB-12 at a size no earlier request asked for.
    QString answerForNewSize(TalIconLibHandle handle);

    // Starts above the fixed sizes the other tests ask of AB-12 (20 to 40), so a size taken from
    // here is a miss and has to be drawn from the database.
    int m_nextSize = 100;
    QLibrary m_library;
    InitialIconLibDllFn m_initial = nullptr;
    GetImagePathFn m_getImagePath = nullptr;
    UninitialIconLibDllFn m_uninitial = nullptr;
    SimpleTestFn m_simpleTest = nullptr;
    AppFolder m_folder;
};

void QtHostTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Set before the library is loaded, so that its pictures and cacheDir() both fall below the
    // test's own folder and not in the user's data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.dataHome()));
    m_library.setFileName(AppFolder::libraryPath());
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    // resolve() gives null for a name that is not exported. The check of all four pointers below
    // stops the run here, before a test calls through one.
    m_initial = reinterpret_cast<InitialIconLibDllFn>(m_library.resolve("InitialIconLibDll"));
    m_getImagePath = reinterpret_cast<GetImagePathFn>(m_library.resolve("GetImagePath"));
    m_uninitial = reinterpret_cast<UninitialIconLibDllFn>(m_library.resolve("UninitialIconLibDll"));
    m_simpleTest = reinterpret_cast<SimpleTestFn>(m_library.resolve("SimpleTest"));
    QVERIFY(m_initial && m_getImagePath && m_uninitial && m_simpleTest);
    QVERIFY(FixtureDb::write(m_folder.shippedDbPath(), FixtureDb::standard(5, 2)));
}

void QtHostTest::simpleTestBeforeAnyInstance()
{
    // Expected again after the calls with null handles and after an instance has ended: the answer
    // does not depend on an instance being alive.
    QCOMPARE(m_simpleTest(), 1);
}

void QtHostTest::nullHandles()
{
    char buffer[16];
    // The fill has no terminator, so all 16 bytes are compared by length. Even a lone terminator
    // written to the first byte would show.
    std::memset(buffer, 'x', sizeof buffer);
    m_getImagePath(nullptr, "AB-12", 64, 48, buffer);
    QCOMPARE(QByteArray(buffer, sizeof buffer), QByteArray(sizeof buffer, 'x'));
    m_uninitial(nullptr);
    QCOMPARE(m_simpleTest(), 1);
}

void QtHostTest::keepsTheHostApplicationAndSetsPluginRoots()
{
    // The application object and the paths are read before the start, because the start changes
    // the path list they are compared with.
    QCoreApplication *const hostApp = QCoreApplication::instance();
    const QStringList hostPaths = QCoreApplication::libraryPaths();
    const QByteArray appDir = QFile::encodeName(m_folder.appDir());
    TalIconLibHandle handle =
            m_initial(appDir.constData(), QFile::encodeName(m_folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
    QVERIFY(handle);
    QCOMPARE(QCoreApplication::instance(), hostApp);
    const QString root = m_folder.appDir();
    // Order matters as well as content: the three library folders lead and the host's list follows
    // unchanged. The names are appended without a separator, so appDir() has to end in one.
    QCOMPARE(QCoreApplication::libraryPaths(),
             QStringList({root, root + QStringLiteral("plugins"), root + QStringLiteral("sqldrivers")}) + hostPaths);
    // No picture has been asked for yet, so it is the start that makes the cache folder.
    QVERIFY(QDir(cacheDir()).exists());
    m_uninitial(handle);
    QCOMPARE(QCoreApplication::instance(), hostApp);
    // The path list belongs to the whole process; without this the later tests would begin with
    // the folders added here.
    QCoreApplication::setLibraryPaths(hostPaths);
    QCOMPARE(m_simpleTest(), 1);
}

void QtHostTest::cachedFileIsAnsweredWithoutDatabase()
{
    // No database is written into this folder, so a picture of the model's own can only come from
    // the cache.
    AppFolder empty;
    QVERIFY(empty.isValid());
    TalIconLibHandle handle = m_initial(QFile::encodeName(empty.appDir()).constData(),
                                        QFile::encodeName(empty.downloadDir()).constData(), 0, nullptr, 0);
    QVERIFY(handle);
    char buffer[4096];
    // Any answer names the instance's picture folder.
    m_getImagePath(handle, "Other-1", 64, 48, buffer);
    QVERIFY2(CacheLayout::isInPictureFolder(cacheDir(), QString::fromUtf8(buffer)), buffer);
    // The test does not know the picture folder's name, so it takes it from the default answer
    // above. The planted file gets the name a request for Cached-1 at 64 by 48 looks for.
    const QString cached =
            CacheLayout::pictureFolderOf(QString::fromUtf8(buffer)) + QStringLiteral("/Cached-1_64x48.png");
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Bytes that are no picture show that a hit is not decoded, and finding them unchanged
    // afterwards shows that nothing was drawn over them. They must not be empty, since an empty
    // file counts as a miss.
    file.write("not drawn by the library");
    // Closing writes the buffered bytes out. Before that the library could see a file of size 0
    // and draw the picture.
    file.close();

    m_getImagePath(handle, "Cached-1", 64, 48, buffer);
    // The cached path was built with forward slashes, while answers use the platform's separators,
    // so it is converted before the comparison.
    QCOMPARE(QString::fromUtf8(buffer), QDir::toNativeSeparators(cached));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not drawn by the library"));
    m_uninitial(handle);
}

void QtHostTest::nullAnswerBufferIsNotWritten()
{
    TalIconLibHandle handle = m_initial(QFile::encodeName(m_folder.appDir()).constData(),
                                        QFile::encodeName(m_folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
    // On a miss, and on the hit that follows.
    m_getImagePath(handle, "AB-12", 20, 20, nullptr);
    m_getImagePath(handle, "AB-12", 20, 20, nullptr);
    // The picture was still made; only the answer had nowhere to go.
    char buffer[4096];
    m_getImagePath(handle, "AB-12", 20, 20, buffer);
    QVERIFY(QFileInfo(QString::fromUtf8(buffer)).size() > 0);
    m_uninitial(handle);
}

void QtHostTest::failedLookupCachesNoPicture()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray appDir = QFile::encodeName(folder.appDir());
    const QByteArray downloadDir = QFile::encodeName(folder.downloadDir());
    char buffer[4096];
    {
        LogCapture log(LogCapture::AllThreads);
        TalIconLibHandle handle = m_initial(appDir.constData(), downloadDir.constData(), 1, nullptr, 0);
        m_getImagePath(handle, "AB-12", 33, 31, buffer);
        m_uninitial(handle);
        QVERIFY(log.hasWarning(QStringLiteral("no icon database file")));
        QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    }
    const QString failed = QString::fromUtf8(buffer);
    QVERIFY2(CacheLayout::isInPictureFolder(cacheDir(), failed), buffer);
    QCOMPARE(QFileInfo(failed).fileName(), FixtureNames::defaultPicture(33, 31));
    QVERIFY(QDir(CacheLayout::pictureFolderOf(failed)).entryList({QStringLiteral("*.png")}, QDir::Files).isEmpty());

    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    TalIconLibHandle handle = m_initial(appDir.constData(), downloadDir.constData(), 1, nullptr, 0);
    m_getImagePath(handle, "AB-12", 33, 31, buffer);
    m_uninitial(handle);
    // Answers use the platform's separators.
    const QString own = QString::fromUtf8(buffer);
    QCOMPARE(own, QDir::toNativeSeparators(own));
    QVERIFY2(CacheLayout::isInPictureFolder(cacheDir(), own), buffer);
    QCOMPARE(QFileInfo(own).fileName(), QStringLiteral("AB-12_33x31.png"));
    QVERIFY(PixelCensus::of(QImage(own), qRgb(255, 255, 255)).visible > 0);
}

void QtHostTest::unsafeModelNamesStayInTheCacheFolder_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("safeName");
    QTest::newRow("slashes") << QByteArray("../../etc/x") << ".._.._etc_x_16x16.png";
    QTest::newRow("backslashes") << QByteArray("..\\..\\x") << ".._.._x_16x16.png";
    QTest::newRow("reserved") << QByteArray("a:*?\"<>|b") << "a_______b_16x16.png";
    QTest::newRow("control") << QByteArray("a\x01\x1f"
                                           "b")
                             << "a__b_16x16.png";
    QTest::newRow("invalid utf-8") << QByteArray("a\xff"
                                                 "b")
                                   << QString::fromUtf8("a\xef\xbf\xbd"
                                                        "b_16x16.png");
    QTest::newRow("sql") << QByteArray("x' OR '1'='1") << "x' OR '1'='1_16x16.png";
}

// Each model is in the database with an icon of its own, so the answer is its own drawn picture
// under its cache name, never a default picture.
void QtHostTest::unsafeModelNamesStayInTheCacheFolder()
{
    QFETCH(QByteArray, model);
    QFETCH(QString, safeName);
    AppFolder folder;
    QVERIFY(folder.isValid());
    IconDbContent content = FixtureDb::standard(5, 2);
    content.models.append({QString::fromUtf8(model).toLower(), QStringLiteral("ic_ab12")});
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), content));
    TalIconLibHandle handle = start(folder);
    char buffer[4096];
    m_getImagePath(handle, model.constData(), 16, 16, buffer);
    m_uninitial(handle);
    const QFileInfo answer(QString::fromUtf8(buffer));
    QVERIFY2(CacheLayout::isInPictureFolder(cacheDir(), answer.filePath()), buffer);
    QCOMPARE(answer.fileName(), safeName);
    QVERIFY(PixelCensus::of(QImage(answer.filePath()), qRgb(255, 255, 255)).opaque > 0);
}

TalIconLibHandle QtHostTest::start(const AppFolder &folder) const
{
    // The encoded names are temporaries that live until the call returns, so the pointers passed
    // are valid only during it.
    return m_initial(QFile::encodeName(folder.appDir()).constData(),
                     QFile::encodeName(folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
}

QString QtHostTest::answerForNewSize(TalIconLibHandle handle)
{
    // A plain counter without a lock: callers on other threads are joined before the next call, so
    // no two calls overlap.
    const int size = m_nextSize++;
    char buffer[4096];
    m_getImagePath(handle, "AB-12", size, size, buffer);
    return QString::fromUtf8(buffer);
}

namespace {
// EndedThread is joined before the first request; OtherThread is kept waiting until the instance
// has been ended. The table carries the values as int, which needs no metatype declaration.
enum Where
{
    Here,
    EndedThread,
    OtherThread
};

// The model's own picture, drawn from the database rather than left blank.
bool isDrawnOwnPicture(const QString &answer)
{
    // The name rules out the default picture, and the opaque pixels rule out a file that is blank
    // or cannot be read.
    return QFileInfo(answer).fileName().startsWith(QLatin1String("AB-12_"))
            && PixelCensus::of(QImage(answer), qRgb(255, 255, 255)).opaque > 0;
}
}

void QtHostTest::startAndEndOnAnyThread_data()
{
    QTest::addColumn<int>("startOn");
    QTest::addColumn<int>("endOn");
    QTest::newRow("start on a thread that ended, end here") << int(EndedThread) << int(Here);
    QTest::newRow("start here, end on another thread") << int(Here) << int(OtherThread);
    // The end runs on a fresh thread, not on the starter, which is still blocked at that moment.
    QTest::newRow("start on a live thread, end on another") << int(OtherThread) << int(OtherThread);
}

// Hosts start on one thread and end on another; the starting thread may have ended or still run.
void QtHostTest::startAndEndOnAnyThread()
{
    QFETCH(int, startOn);
    QFETCH(int, endOn);
    // Qt keeps connection names for the whole process. The list from before the start is compared
    // with the one after the end, so a connection left open by any of the threads shows.
    const QStringList connections = QSqlDatabase::connectionNames();
    LogCapture log(LogCapture::AllThreads);

    TalIconLibHandle handle = nullptr;
    std::promise<void> ended;
    std::thread starter;
    if (startOn == Here) {
        handle = start(m_folder);
    } else {
        // Setting this promise after the assignment makes the handle visible to the waiting
        // thread; without that the read below would race with the write.
        std::promise<void> started;
        starter = std::thread([&] {
            handle = start(m_folder);
            started.set_value();
            if (startOn == OtherThread)
                ended.get_future().wait();
        });
        started.get_future().wait();
        if (startOn == EndedThread)
            starter.join();
    }
    QString answer;
    // A third thread asks, so the request comes from neither the starting nor the ending thread.
    // It is joined at once, which makes the answer readable here.
    std::thread([&] { answer = answerForNewSize(handle); }).join();
    QVERIFY2(isDrawnOwnPicture(answer), qPrintable(answer));

    if (endOn == Here)
        m_uninitial(handle);
    else
        std::thread([&] { m_uninitial(handle); }).join();
    // Released only after m_uninitial has returned, so the starting thread is alive throughout the
    // ending.
    if (startOn == OtherThread) {
        ended.set_value();
        starter.join();
    }
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
    // Qt reports objects and connections used on the wrong thread by a warning, not by a failing
    // call, so the log is where such misuse would show.
    QVERIFY2(log.otherWarnings().isEmpty(), qPrintable(log.otherWarnings().join(QLatin1Char('\n'))));
    // The library's own warnings may only tell that the test's feed address is refused.
    const QStringList unexpected =
            log.warnings().filter(QRegularExpression(QStringLiteral("^(?!release feed could not be fetched)")));
    // filter() keeps the lines that match, so the negative lookahead turns it into "all but the
    // feed's message". Without the ^ an allowed line would still match from its second character
    // on.
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
}

void QtHostTest::instancesAliveTogetherEachAnswer()
{
    // A second application folder with its own database, so the two instances do not merely share
    // one source.
    AppFolder other;
    QVERIFY(other.isValid());
    QVERIFY(FixtureDb::write(other.shippedDbPath(), FixtureDb::standard(6, 2)));
    LogCapture log(LogCapture::AllThreads);
    TalIconLibHandle first = start(m_folder);
    TalIconLibHandle second = start(other);
    // The second round asks the first instance again after the other has worked. The four requests
    // use four new sizes, so each one reaches a database.
    for (int round = 0; round < 2; ++round) {
        for (TalIconLibHandle handle : {first, second}) {
            const QString answer = answerForNewSize(handle);
            QVERIFY2(isDrawnOwnPicture(answer), qPrintable(answer));
        }
    }
    // Ending one instance must not take away what the other uses. The next size is again a miss,
    // so the second needs its database and not just its cache.
    m_uninitial(first);
    const QString answer = answerForNewSize(second);
    QVERIFY2(isDrawnOwnPicture(answer), qPrintable(answer));
    m_uninitial(second);
    QVERIFY2(log.otherWarnings().isEmpty(), qPrintable(log.otherWarnings().join(QLatin1Char('\n'))));
}

// Two instances of one process, one per style, share the cache folder but not their pictures.
void QtHostTest::lightAndDarkInstancesEachGetTheirColour()
{
    const QByteArray appDir = QFile::encodeName(m_folder.appDir());
    const QByteArray downloadDir = QFile::encodeName(m_folder.downloadDir());
    // Style 1 draws in white and style 0 in black, the two colours checked below.
    TalIconLibHandle light = m_initial(appDir.constData(), downloadDir.constData(), 1, kRefusedFeed, 0);
    TalIconLibHandle dark = m_initial(appDir.constData(), downloadDir.constData(), 0, kRefusedFeed, 0);
    // Each asks twice, in turn: a miss, then a hit after the other instance's miss of the same name.
    for (int round = 0; round < 2; ++round) {
        for (const auto &[handle, colour] : {qMakePair(light, qRgb(255, 255, 255)), qMakePair(dark, qRgb(0, 0, 0))}) {
            char buffer[4096];
            m_getImagePath(handle, "AB-12", 40, 40, buffer);
            // Had the dark instance been given the light one's file of the same name, its white
            // pixels would count as off colour. The opaque count is needed too, since a picture
            // that failed to load has no off-colour pixels either.
            const PixelCensus census = PixelCensus::of(QImage(QString::fromUtf8(buffer)), colour);
            QVERIFY2(census.opaque > 0 && census.offColour == 0, buffer);
        }
    }
    m_uninitial(light);
    m_uninitial(dark);
}

void QtHostTest::emptyPictureIsDrawnAgain_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("printable ascii: the hit path's own test") << "AB-77";
    QTest::newRow("non-ascii: the general path") << QString::fromUtf8("Größe-8");
}

// A power cut can leave a picture renamed into place but empty: no path that tests for a hit may
// take it for one.
void QtHostTest::emptyPictureIsDrawnAgain()
{
    QFETCH(QString, model);
    AppFolder folder;
    QVERIFY(folder.isValid());
    IconDbContent content = FixtureDb::standard(5, 2);
    content.models.append({model.toLower(), QStringLiteral("ic_ab12")});
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), content));
    TalIconLibHandle handle = start(folder);
    const QByteArray modelBytes = model.toUtf8();
    char buffer[4096];
    m_getImagePath(handle, modelBytes.constData(), 24, 24, buffer);
    const QString path = QString::fromUtf8(buffer);
    // Checks the starting point: unless a picture was really made, emptying the file would prove
    // nothing.
    QVERIFY2(QFileInfo(path).size() > 0, buffer);
    // The file stays under its name with size 0, so a test for existence alone would still call it
    // a hit.
    QVERIFY(QFile::resize(path, 0));

    // The same instance is asked again, so having answered this path before must not make it a hit
    // either.
    m_getImagePath(handle, modelBytes.constData(), 24, 24, buffer);
    m_uninitial(handle);
    QCOMPARE(QString::fromUtf8(buffer), path);
    QVERIFY(PixelCensus::of(QImage(path), qRgb(255, 255, 255)).opaque > 0);
}

// A picture folder removed from outside (by the user, or by a host of an earlier library version): the
// next miss makes it again.
void QtHostTest::removedPictureFolderIsMadeAgain()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    TalIconLibHandle handle = start(folder);
    char buffer[4096];
    m_getImagePath(handle, "AB-12", 24, 24, buffer);
    const QString first = QString::fromUtf8(buffer);
    QVERIFY2(QFileInfo(first).size() > 0, buffer);
    // On Windows the instance's claim, a file it holds open, keeps the folder: only its pictures go.
    QDir(QFileInfo(first).absolutePath()).removeRecursively();
    QVERIFY(!QFileInfo::exists(first));

    LogCapture log(LogCapture::AllThreads);
    m_getImagePath(handle, "AB-12", 32, 32, buffer);
    m_uninitial(handle);
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    const QString second = QString::fromUtf8(buffer);
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("AB-12_32x32.png"));
    QCOMPARE(QFileInfo(second).absolutePath(), QFileInfo(first).absolutePath());
    QVERIFY(PixelCensus::of(QImage(second), qRgb(255, 255, 255)).opaque > 0);
}

// A Qt host that renames its application moves the per-user data folder. Instances started and ended
// meanwhile must not disturb the requests of one that lives on (non-ASCII names take the general
// naming path, not the hit path's byte buffer).
void QtHostTest::dataFolderChangesWhileThreadsAsk()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    const QString model = QString::fromUtf8("Größe-7");
    IconDbContent content = FixtureDb::standard(5, 2);
    content.models.append({model.toLower(), QStringLiteral("ic_ab12")});
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), content));
    const QString hostName = QCoreApplication::applicationName();
    // Taken before the first renaming, as is the start of the living instance: its answers are
    // expected here whatever the application is called later.
    const QString ownCache = cacheDir();
    TalIconLibHandle living = start(folder);

    const QByteArray modelBytes = model.toUtf8();
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    // Sized before the threads start and never resized, and each asker writes only its own
    // element, so no lock is needed. The elements are read after the join.
    std::vector<QString> wrong(4);  // the first wrong answer of each asker
    QStringList passingWrong;       // answers of the passing instances outside their own data folder
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop variable changes while the threads run. The rest is
        // captured by reference and outlives them, as they are joined below.
        askers.emplace_back([&, t] {
            // Each asker makes at least 8 requests even if stop is set before it gets going, so
            // the total checked at the end does not depend on scheduling.
            for (int i = 0; !stop || i < 8; ++i) {
                // Sizes run from 16 to 27, shifted by one per asker: the first requests are for
                // 16, 17, 18 and 19, the next for 17 to 20. Askers thus meet on the same files,
                // some being drawn and some already cached.
                const int size = 16 + (i + t) % 12;
                char buffer[4096] = "";
                m_getImagePath(living, modelBytes.constData(), size, size, buffer);
                const QString answer = QString::fromUtf8(buffer);
                // The picture is read last, so the waiting in readAnswer() is spent only on an
                // answer with the right folder and name. Both %2 take the size: 24 gives
                // Größe-7_24x24.png.
                const bool picture = CacheLayout::isInPictureFolder(ownCache, answer)
                        && QFileInfo(answer).fileName() == QStringLiteral("%1_%2x%2.png").arg(model).arg(size)
                        && readAnswer(answer).size() == QSize(size, size);
                // Recorded, not verified on the spot: a failing QVERIFY would only leave the
                // lambda, and the test would go on.
                if (!picture && wrong[t].isEmpty())
                    wrong[t] = answer;
                ++answers;
            }
        });
    }
    for (int cycle = 0; cycle < 6; ++cycle) {
        // Three names for six cycles, so cycles 0 and 3 share one: each data folder is met once
        // new and once with an earlier instance's files in it.
        QCoreApplication::setApplicationName(QStringLiteral("renamed-%1").arg(cycle % 3));
        TalIconLibHandle passing = start(folder);
        const QString answer = answerForNewSize(passing);
        // The instance ends while the askers are still busy with the living one. A failing check
        // here would return and destroy threads not yet joined, which terminates the process, so
        // wrong answers are collected instead.
        m_uninitial(passing);
        // Checked once the askers are joined.
        if (cacheDir() == ownCache || !CacheLayout::isInPictureFolder(cacheDir(), answer))
            passingWrong << answer;
    }
    // Must come before the joins, since the askers loop until they see it.
    stop = true;
    for (std::thread &asker : askers)
        asker.join();
    // The name is put back for the tests that follow. The living instance is ended only now, when
    // no asker can use its handle any more.
    QCoreApplication::setApplicationName(hostName);
    m_uninitial(living);
    // Four askers with at least 8 requests each make 32; fewer would mean that an asker did not do
    // its share.
    QVERIFY(answers >= 32);
    for (const QString &answer : wrong)
        QVERIFY2(answer.isEmpty(), qPrintable(answer));
    QVERIFY2(passingWrong.isEmpty(), qPrintable(passingWrong.join(QLatin1Char('\n'))));
}

// This main creates a QCoreApplication, the host's own object that the library has to leave in
// place, and needs no display.
QTEST_GUILESS_MAIN(QtHostTest)
#include "tst_qthost.moc"
