// SPDX-License-Identifier: MIT
// Download folders that give the library no place of its own: none (a null pointer), an empty one
// and a relative one. The update stays off, one warning says so, the shipped database serves, and
// nothing in the would-be staging folder (the system temp folder or one under the current folder)
// is touched. A fault here would delete the machine's temp folder, so private-tmp.sh runs this test
// in a private mount namespace with its own /tmp and a temporary current folder.
#include "AppFolder.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconHostRun.h"
#include "LogCapture.h"
#include "PixelCensus.h"
#include "PlantedFiles.h"
#include "TalServerIconLib.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"

#include <QDir>
#include <QImage>
#include <QLibrary>
#include <QtTest>

#include <memory>

namespace {

enum class Given
{
    Null,
    Empty,
    Relative
};
enum class Host
{
    WithoutQt,
    Qt
};

const QString kRelativeFolder = QStringLiteral("download-here");

// The files a host may keep where the library would stage or look for its download.
QStringList hostFilesFor(Given given)
{
    if (given != Given::Relative) {
        return {QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/planted.txt"),
                QLatin1Char('/') + FixtureNames::staging() + QLatin1Char('/') + FixtureNames::downloadedDb(),
                QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/host/keep.txt")};
    }
    const QString folder = QDir::current().filePath(kRelativeFolder);
    return {folder + QLatin1Char('/') + FixtureNames::staging() + QStringLiteral("/planted.txt"),
            folder + QLatin1Char('/') + FixtureNames::staging() + QLatin1Char('/') + FixtureNames::downloadedDb(),
            folder + QStringLiteral("/host.svg")};
}

bool drawn(const QString &path)
{
    return PixelCensus::of(QImage(path), qRgb(255, 255, 255)).visible > 0;
}

int countDisabled(const QStringList &warnings)
{
    int count = 0;
    for (const QString &warning : warnings)
        count += warning.startsWith(QLatin1String("online update disabled:"));
    return count;
}

}

Q_DECLARE_METATYPE(Given)
Q_DECLARE_METATYPE(Host)

class DownloadFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unusableFolderDisablesTheUpdate_data();
    void unusableFolderDisablesTheUpdate();

private:
    QString feedUrl() const { return m_host.url(QStringLiteral("/SoftwareReleaseS.xml")); }
    QString runWithoutQt(const AppFolder &folder, Given given, QStringList *warnings);
    QString runInThisQtHost(const AppFolder &folder, Given given, QStringList *warnings);

    TestUpdateHost m_host;
    // Each case's own current folder (in the private /tmp), which a relative folder resolves against.
    std::unique_ptr<QTemporaryDir> m_currentFolder;
    QLibrary m_library;
    InitialIconLibDllFn m_initial = nullptr;
    GetImagePathFn m_getImagePath = nullptr;
    UninitialIconLibDllFn m_uninitial = nullptr;
};

void DownloadFolderTest::initTestCase()
{
    if (qgetenv("ICONLIB_PRIVATE_TMP") != "1")
        QSKIP("needs its own /tmp in a private mount namespace (run through private-tmp.sh as root)");
    QVERIFY(m_host.start());
    // A feed that names no file: were the update to run by mistake, it would show as a request and
    // download nothing.
    m_host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"),
                    TestUpdateHost::Answer::bytes(feedText(9, 9, QStringLiteral(""))));
    m_library.setFileName(AppFolder::libraryPath());
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_initial = reinterpret_cast<InitialIconLibDllFn>(m_library.resolve("InitialIconLibDll"));
    m_getImagePath = reinterpret_cast<GetImagePathFn>(m_library.resolve("GetImagePath"));
    m_uninitial = reinterpret_cast<UninitialIconLibDllFn>(m_library.resolve("UninitialIconLibDll"));
    QVERIFY(m_initial && m_getImagePath && m_uninitial);
}

void DownloadFolderTest::init()
{
    m_currentFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_currentFolder->isValid() && QDir::setCurrent(m_currentFolder->path()));
}

void DownloadFolderTest::unusableFolderDisablesTheUpdate_data()
{
    QTest::addColumn<Given>("given");
    QTest::addColumn<Host>("host");
    for (const Host host : {Host::WithoutQt, Host::Qt}) {
        const char *hostName = host == Host::Qt ? "Qt host" : "host without Qt";
        QTest::addRow("null, %s", hostName) << Given::Null << host;
        QTest::addRow("empty, %s", hostName) << Given::Empty << host;
        QTest::addRow("relative, %s", hostName) << Given::Relative << host;
    }
}

void DownloadFolderTest::unusableFolderDisablesTheUpdate()
{
    QFETCH(Given, given);
    QFETCH(Host, host);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    PlantedFiles planted;
    QVERIFY(planted.plant(hostFilesFor(given)));
    // Where the relative folder would hold a downloaded database, an older one that a stale-file
    // clean-up would delete, and under the next name a newer one that would be moved over it and
    // removed.
    const QString relativeDb =
            QDir::current().filePath(kRelativeFolder + QLatin1Char('/') + FixtureNames::downloadedDb());
    const QString relativeNext =
            QDir::current().filePath(kRelativeFolder + QLatin1Char('/') + FixtureNames::nextDownloadedDb());
    const QByteArray olderDb = FixtureDb::databaseBytes(FixtureDb::standard(1, 1));
    const QByteArray newerDb = FixtureDb::databaseBytes(FixtureDb::standard(2, 1));
    QVERIFY(QDir::current().mkpath(kRelativeFolder) && TestFiles::writeFile(relativeDb, olderDb)
            && TestFiles::writeFile(relativeNext, newerDb));
    m_host.clearRequests();

    QStringList warnings;
    const QString answer =
            host == Host::Qt ? runInThisQtHost(folder, given, &warnings) : runWithoutQt(folder, given, &warnings);

    QCOMPARE(planted.damaged(), QStringList());
    QCOMPARE(TestFiles::readFile(relativeDb), olderDb);
    QCOMPARE(TestFiles::readFile(relativeNext), newerDb);
    QCOMPARE(m_host.requests().size(), 0);
    QVERIFY2(countDisabled(warnings) == 1, qPrintable(warnings.join(QLatin1Char('\n'))));
    // The shipped database still serves.
    QCOMPARE(QFileInfo(answer).fileName(), QStringLiteral("AB-12_64x64.png"));
    QVERIFY(drawn(answer));
}

QString DownloadFolderTest::runWithoutQt(const AppFolder &folder, Given given, QStringList *warnings)
{
    QStringList arguments{QStringLiteral("--feed"), feedUrl()};
    if (given == Given::Null)
        arguments << QStringLiteral("--null-download");
    else
        arguments << QStringLiteral("--download") << (given == Given::Empty ? QString() : kRelativeFolder);
    const IconHostRun run = IconHostRun::run(folder, arguments << QStringLiteral("AB-12"));
    if (!run.finished || run.crashed || run.exitCode != 0)
        qWarning("iconhost failed: %s", qPrintable(run.errorOutput));
    *warnings = run.warnings();
    return run.answers.value(0).second;
}

QString DownloadFolderTest::runInThisQtHost(const AppFolder &folder, Given given, QStringList *warnings)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.dataHome()));
    const QByteArray relative = kRelativeFolder.toUtf8();
    const char *downloadDir = given == Given::Null ? nullptr : given == Given::Empty ? "" : relative.constData();
    LogCapture log(LogCapture::AllThreads);
    TalIconLibHandle handle = m_initial(QFile::encodeName(folder.appDir()).constData(), downloadDir, 1,
                                        feedUrl().toUtf8().constData(), 0);
    char path[4096] = {};
    m_getImagePath(handle, "AB-12", 64, 64, path);
    m_uninitial(handle);
    *warnings = log.warnings();
    return QString::fromUtf8(path);
}

QTEST_GUILESS_MAIN(DownloadFolderTest)
#include "tst_downloadfolder.moc"
