// SPDX-License-Identifier: MIT
// A host without Qt whose application folder lacks Qt's SQLite driver is told so, with the folders
// searched, and gets the default picture without any picture cached; a database connection of the
// host's own, on another driver, is never used in its place. An application folder that is
// not given, relative, missing or a file adds no plug-in folder: a driver and a database planted in
// the host's current folder are not used. A process of its own, without an application object and
// without Qt's SQL in the test itself: Qt keeps a driver it has found once.
#include "AppFolder.h"
#include "FixtureNames.h"
#include "LogCapture.h"
#include "RefusedFeed.h"
#include "TalServerIconLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlResult>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The driver of a host's own default connection: counts what is asked of it, and runs nothing.
class HostDriver : public QSqlDriver
{
public:
    bool hasFeature(DriverFeature) const override { return false; }
    bool open(const QString &, const QString &, const QString &, const QString &, int, const QString &) override
    {
        ++opened;
        setOpen(true);
        return true;
    }
    void close() override { setOpen(false); }
    QSqlResult *createResult() const override;

    int opened = 0;
    mutable int results = 0;
};

class HostResult : public QSqlResult
{
public:
    explicit HostResult(const QSqlDriver *driver) : QSqlResult(driver) { }

protected:
    QVariant data(int) override { return QVariant(); }
    bool isNull(int) override { return true; }
    bool reset(const QString &) override { return false; }
    bool fetch(int) override { return false; }
    bool fetchFirst() override { return false; }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return 0; }
};

QSqlResult *HostDriver::createResult() const
{
    ++results;
    return new HostResult(this);
}

}

class MissingDriverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void missingDriverIsReportedWithTheFoldersSearched();
    void hostsOwnConnectionIsNotUsed();
    void unusableAppDirTakesNothingFromTheCurrentFolder_data();
    void unusableAppDirTakesNothingFromTheCurrentFolder();
    void cleanupTestCase();

private:
    // An application folder with the sample database and no driver, and a download folder, in root.
    static QString bareAppDir(const QTemporaryDir &root);
    // Asks for a model of the sample database; checks that the answer is the default picture and
    // that nothing at all was drawn into the cache folder.
    void checkDefaultAnswerAndEmptyCache(TalIconLibHandle handle);

    QLibrary m_library;
    InitialIconLibDllFn m_initial = nullptr;
    GetImagePathFn m_getImagePath = nullptr;
    UninitialIconLibDllFn m_uninitial = nullptr;
    QTemporaryDir m_data;
    QString m_startFolder;
};

void MissingDriverTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    m_startFolder = QDir::currentPath();
    m_library.setFileName(AppFolder::libraryPath());
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_initial = reinterpret_cast<InitialIconLibDllFn>(m_library.resolve("InitialIconLibDll"));
    m_getImagePath = reinterpret_cast<GetImagePathFn>(m_library.resolve("GetImagePath"));
    m_uninitial = reinterpret_cast<UninitialIconLibDllFn>(m_library.resolve("UninitialIconLibDll"));
    QVERIFY(m_initial && m_getImagePath && m_uninitial);
}

QString MissingDriverTest::bareAppDir(const QTemporaryDir &root)
{
    const QDir folders(root.path());
    const QString appDir = root.filePath(QStringLiteral("app")) + QLatin1Char('/');
    const bool made = root.isValid() && folders.mkpath(QStringLiteral("app"))
            && folders.mkpath(QStringLiteral("download"))
            && QFile::copy(AppFolder::builtAppDir() + QLatin1Char('/') + FixtureNames::shippedDb(),
                           appDir + FixtureNames::shippedDb());
    return made ? appDir : QString();
}

void MissingDriverTest::checkDefaultAnswerAndEmptyCache(TalIconLibHandle handle)
{
    QVERIFY(handle);
    char answer[4096] = {};
    m_getImagePath(handle, "ZN-100", 64, 48, answer);
    const QFileInfo picture(QString::fromUtf8(answer));
    QCOMPARE(picture.fileName(), FixtureNames::defaultPicture(64, 48));
    const QStringList pictures = picture.absoluteDir().entryList({QStringLiteral("*.png")}, QDir::Files);
    QVERIFY2(pictures.isEmpty(), qPrintable(pictures.join(' ')));
}

void MissingDriverTest::missingDriverIsReportedWithTheFoldersSearched()
{
    QTemporaryDir root;
    const QString appDir = bareAppDir(root);
    QVERIFY(!appDir.isEmpty());

    LogCapture log(LogCapture::AllThreads);
    TalIconLibHandle handle =
            m_initial(QFile::encodeName(appDir).constData(),
                      QFile::encodeName(root.filePath(QStringLiteral("download"))).constData(), 0, kRefusedFeed, 0);
    checkDefaultAnswerAndEmptyCache(handle);
    m_uninitial(handle);
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    QVERIFY2(log.hasWarning(QStringLiteral("SQLite driver not found")), qPrintable(log.warnings().join('\n')));
    for (const QString &searched :
         {appDir + QStringLiteral("sqldrivers"), appDir + QStringLiteral("plugins/sqldrivers")})
        QVERIFY2(log.hasWarning(QDir::toNativeSeparators(searched)), qPrintable(searched));
    // The application folder's own "sqldrivers" root is named as itself, not doubled.
    QVERIFY2(!log.hasWarning(QStringLiteral("sqldrivers") + QDir::separator() + QStringLiteral("sqldrivers")),
             qPrintable(log.warnings().join('\n')));
    // Each folder once.
    const QString warning = log.warnings().filter(QStringLiteral("SQLite driver not found")).constFirst();
    QStringList named = warning.section(QStringLiteral("Folders searched: "), 1).split(QStringLiteral(", "));
    QCOMPARE(named.removeDuplicates(), 0);
}

// Qt runs a query made on a connection without a driver on the process's default connection, and
// opens it: here the host's, whose driver counts every use. (From a thread other than the host's, Qt
// refuses with a bare message instead.)
void MissingDriverTest::hostsOwnConnectionIsNotUsed()
{
    QTemporaryDir root;
    const QString appDir = bareAppDir(root);
    QVERIFY(!appDir.isEmpty());
    auto *driver = new HostDriver;
    QSqlDatabase::addDatabase(driver);

    LogCapture log(LogCapture::AllThreads);
    TalIconLibHandle handle =
            m_initial(QFile::encodeName(appDir).constData(),
                      QFile::encodeName(root.filePath(QStringLiteral("download"))).constData(), 0, kRefusedFeed, 0);
    checkDefaultAnswerAndEmptyCache(handle);
    const int opened = driver->opened;
    const int results = driver->results;
    // The application object the library made for this host takes every connection with it as it
    // ends (Qt's rule), the host's too.
    m_uninitial(handle);
    if (QSqlDatabase::contains())
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QCOMPARE(opened, 0);
    QCOMPARE(results, 0);
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
}

void MissingDriverTest::unusableAppDirTakesNothingFromTheCurrentFolder_data()
{
    QTest::addColumn<QByteArray>("appDir");
    QTest::addColumn<QString>("problem");
    QTest::newRow("null") << QByteArray() << "no application folder given";
    QTest::newRow("empty") << QByteArray("") << "no application folder given";
    QTest::newRow("current folder") << QByteArray("./") << "not an absolute path";
    QTest::newRow("relative") << QByteArray("sqldrivers/../") << "not an absolute path";
    QTest::newRow("missing") << QByteArray("%1nowhere/") << "is not an existing folder";
    QTest::newRow("a file") << QByteArray("%1") + FixtureNames::shippedDb().toUtf8() << "is not an existing folder";
}

// The host's current folder is a complete application folder (the sample database, the SQLite
// driver in sqldrivers/ and also where Qt looks for it below the roots "plugins" and "sqldrivers"):
// an application folder taken relative to it would find both.
void MissingDriverTest::unusableAppDirTakesNothingFromTheCurrentFolder()
{
    QFETCH(QByteArray, appDir);
    QFETCH(QString, problem);
    AppFolder planted;
    QVERIFY(planted.isValid());
    QVERIFY(QFile::copy(AppFolder::builtAppDir() + QLatin1Char('/') + FixtureNames::shippedDb(),
                        planted.shippedDbPath()));
    const QDir drivers(AppFolder::builtAppDir() + QStringLiteral("/sqldrivers"));
    for (const QString &root : {QStringLiteral("plugins"), QStringLiteral("sqldrivers")}) {
        const QDir plantedDrivers(planted.appDir() + root + QStringLiteral("/sqldrivers"));
        QVERIFY(plantedDrivers.mkpath(QStringLiteral(".")));
        for (const QString &driver : drivers.entryList(QDir::Files))
            QVERIFY(QFile::copy(drivers.filePath(driver), plantedDrivers.filePath(driver)));
    }
    QVERIFY(QDir::setCurrent(planted.appDir()));
    const QByteArray given = appDir.contains("%1") ? QString::fromUtf8(appDir).arg(planted.appDir()).toUtf8() : appDir;

    LogCapture log(LogCapture::AllThreads);
    TalIconLibHandle handle = m_initial(given.isNull() ? nullptr : given.constData(),
                                        QFile::encodeName(planted.downloadDir()).constData(), 0, kRefusedFeed, 0);
    checkDefaultAnswerAndEmptyCache(handle);
    m_uninitial(handle);
    QVERIFY(QDir::setCurrent(m_startFolder));
    QVERIFY2(log.strayMessages().isEmpty(), qPrintable(log.strayMessages().join(QLatin1Char('\n'))));
    QVERIFY2(log.hasWarning(problem), qPrintable(log.warnings().join('\n')));
    QVERIFY2(log.hasWarning(QStringLiteral("SQLite driver not found")), qPrintable(log.warnings().join('\n')));
}

void MissingDriverTest::cleanupTestCase()
{
    QDir::setCurrent(m_startFolder);
}

QTEST_APPLESS_MAIN(MissingDriverTest)
#include "tst_missingdriver.moc"
