// The library loaded by a host that owns its Qt application object.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "TalServerIconLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QtTest>

#include <cstring>

namespace {
// A Qt host's per-user data folder includes its application name.
QString cacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Zandrel/NASIcon");
}
}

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
    void unsafeModelNamesStayInTheCacheFolder_data();
    void unsafeModelNamesStayInTheCacheFolder();

private:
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
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.dataHome()));
    m_library.setFileName(AppFolder::libraryPath());
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_initial = reinterpret_cast<InitialIconLibDllFn>(m_library.resolve("InitialIconLibDll"));
    m_getImagePath = reinterpret_cast<GetImagePathFn>(m_library.resolve("GetImagePath"));
    m_uninitial = reinterpret_cast<UninitialIconLibDllFn>(m_library.resolve("UninitialIconLibDll"));
    m_simpleTest = reinterpret_cast<SimpleTestFn>(m_library.resolve("SimpleTest"));
    QVERIFY(m_initial && m_getImagePath && m_uninitial && m_simpleTest);
    QVERIFY(FixtureDb::write(m_folder.shippedDbPath(), FixtureDb::standard(5, 2)));
}

void QtHostTest::simpleTestBeforeAnyInstance()
{
    QCOMPARE(m_simpleTest(), 1);
}

void QtHostTest::nullHandles()
{
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    m_getImagePath(nullptr, "AB-12", 64, 48, buffer);
    QCOMPARE(QByteArray(buffer, sizeof buffer), QByteArray(sizeof buffer, 'x'));
    m_uninitial(nullptr);
    QCOMPARE(m_simpleTest(), 1);
}

void QtHostTest::keepsTheHostApplicationAndSetsPluginRoots()
{
    QCoreApplication *const hostApp = QCoreApplication::instance();
    const QStringList hostPaths = QCoreApplication::libraryPaths();
    const QByteArray appDir = QFile::encodeName(m_folder.appDir());
    TalIconLibHandle handle = m_initial(appDir.constData(), QFile::encodeName(m_folder.downloadDir()).constData(),
                                        1, "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);
    QVERIFY(handle);
    QCOMPARE(QCoreApplication::instance(), hostApp);
    const QString root = m_folder.appDir();
    QCOMPARE(QCoreApplication::libraryPaths(),
             (QStringList{root, root + QStringLiteral("plugins"), root + QStringLiteral("sqldrivers")}));
    QVERIFY(QDir(cacheDir()).exists());
    m_uninitial(handle);
    QCOMPARE(QCoreApplication::instance(), hostApp);
    QCoreApplication::setLibraryPaths(hostPaths);
    QCOMPARE(m_simpleTest(), 1);
}

void QtHostTest::cachedFileIsAnsweredWithoutDatabase()
{
    AppFolder empty;
    QVERIFY(empty.isValid());
    TalIconLibHandle handle = m_initial(QFile::encodeName(empty.appDir()).constData(),
                                        QFile::encodeName(empty.downloadDir()).constData(), 0, nullptr, 0);
    QVERIFY(handle);
    const QString cached = cacheDir() + QStringLiteral("/Cached-1_64x48.png");
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not drawn by the library");
    file.close();

    char buffer[4096];
    m_getImagePath(handle, "Cached-1", 64, 48, buffer);
    QCOMPARE(QString::fromUtf8(buffer), QDir::toNativeSeparators(cached));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not drawn by the library"));
    m_uninitial(handle);
}

void QtHostTest::nullAnswerBufferIsNotWritten()
{
    TalIconLibHandle handle = m_initial(QFile::encodeName(m_folder.appDir()).constData(),
                                        QFile::encodeName(m_folder.downloadDir()).constData(), 1,
                                        "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);
    m_getImagePath(handle, "AB-12", 20, 20, nullptr);
    // The picture was still made; only the answer had nowhere to go.
    QVERIFY(QFile::exists(cacheDir() + QStringLiteral("/AB-12_20x20.png")));
    m_uninitial(handle);
}

void QtHostTest::unsafeModelNamesStayInTheCacheFolder_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QString>("safeName");
    QTest::newRow("slashes") << QByteArray("../../etc/x") << "______etc_x_16x16.png";
    QTest::newRow("backslashes") << QByteArray("..\\..\\x") << ".._.._x_16x16.png";
    QTest::newRow("reserved") << QByteArray("a:*?\"<>|b") << "a_______b_16x16.png";
    QTest::newRow("control") << QByteArray("a\x01\x1f" "b") << "a__b_16x16.png";
    QTest::newRow("invalid utf-8") << QByteArray("a\xff" "b") << QString::fromUtf8("a\xef\xbf\xbd" "b_16x16.png");
    QTest::newRow("sql") << QByteArray("x' OR '1'='1") << "x' OR '1'='1_16x16.png";
    QTest::newRow("empty") << QByteArray("") << "_16x16.png";
}

void QtHostTest::unsafeModelNamesStayInTheCacheFolder()
{
    QFETCH(QByteArray, model);
    QFETCH(QString, safeName);
    TalIconLibHandle handle = m_initial(QFile::encodeName(m_folder.appDir()).constData(),
                                        QFile::encodeName(m_folder.downloadDir()).constData(), 1,
                                        "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);
    char buffer[4096];
    m_getImagePath(handle, model.constData(), 16, 16, buffer);
    const QFileInfo answer(QString::fromUtf8(buffer));
    QCOMPARE(answer.absolutePath(), cacheDir());
    QVERIFY2(answer.fileName() == safeName || answer.fileName() == QLatin1String("default_nas.png"),
             qPrintable(answer.fileName()));
    m_uninitial(handle);
}

QTEST_GUILESS_MAIN(QtHostTest)
#include "tst_qthost.moc"
