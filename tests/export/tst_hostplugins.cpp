// SPDX-License-Identifier: MIT
// A Qt host keeps the image formats of its own plug-ins once the library has put its folders into
// the plug-in search path. A process of its own: Qt keeps every plug-in it has found once, so the
// formats are looked up here for the first time after InitialIconLibDll. An application folder that
// is not given adds no folder and leaves the host's.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "RefusedFeed.h"
#include "TalServerIconLib.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QLibrary>
#include <QtTest>

class HostPluginsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unusableAppDirLeavesTheHostsFolders();
    void libraryFoldersComeFirstAndTheHostsStay();
    void hostReadsItsFormats_data();
    void hostReadsItsFormats();
    void cleanupTestCase();

private:
    QLibrary m_library;
    InitialIconLibDllFn m_initial = nullptr;
    UninitialIconLibDllFn m_uninitial = nullptr;
    TalIconLibHandle m_handle = nullptr;
    AppFolder m_folder;
    QStringList m_hostPaths;
};

void HostPluginsTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.dataHome()));
    QVERIFY(FixtureDb::write(m_folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    m_library.setFileName(AppFolder::libraryPath());
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_initial = reinterpret_cast<InitialIconLibDllFn>(m_library.resolve("InitialIconLibDll"));
    m_uninitial = reinterpret_cast<UninitialIconLibDllFn>(m_library.resolve("UninitialIconLibDll"));
    QVERIFY(m_initial && m_uninitial);
    m_hostPaths = QCoreApplication::libraryPaths();
    QVERIFY(!m_hostPaths.isEmpty());
}

void HostPluginsTest::unusableAppDirLeavesTheHostsFolders()
{
    TalIconLibHandle handle =
            m_initial(nullptr, QFile::encodeName(m_folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
    QVERIFY(handle);
    QCOMPARE(QCoreApplication::libraryPaths(), m_hostPaths);
    m_uninitial(handle);
}

void HostPluginsTest::libraryFoldersComeFirstAndTheHostsStay()
{
    m_handle = m_initial(QFile::encodeName(m_folder.appDir()).constData(),
                         QFile::encodeName(m_folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
    QVERIFY(m_handle);
    const QString root = m_folder.appDir();
    QCOMPARE(QCoreApplication::libraryPaths(),
             QStringList({root, root + QStringLiteral("plugins"), root + QStringLiteral("sqldrivers")}) + m_hostPaths);
}

void HostPluginsTest::hostReadsItsFormats_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("jpeg") << "pixel.jpg";
    QTest::newRow("gif") << "pixel.gif";
    QTest::newRow("ico") << "pixel.ico";
    QTest::newRow("svg") << "pixel.svg";
}

void HostPluginsTest::hostReadsItsFormats()
{
    QFETCH(QString, file);
    QImageReader reader(QFINDTESTDATA(QStringLiteral("images/") + file));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QVERIFY(image.width() >= 1);
}

void HostPluginsTest::cleanupTestCase()
{
    if (m_uninitial)
        m_uninitial(m_handle);
}

QTEST_GUILESS_MAIN(HostPluginsTest)
#include "tst_hostplugins.moc"
