// SPDX-License-Identifier: MIT
// A host without Qt whose application folder lacks Qt's SQLite driver is told so, with the folders
// searched. A process of its own, without an application object: Qt keeps a driver it has found once.
#include "LogCapture.h"
#include "RefusedFeed.h"
#include "TalServerIconLib.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

class MissingDriverTest : public QObject
{
    Q_OBJECT

private slots:
    void missingDriverIsReportedWithTheFoldersSearched();
};

void MissingDriverTest::missingDriverIsReportedWithTheFoldersSearched()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir folders(root.path());
    QVERIFY(folders.mkpath(QStringLiteral("app")) && folders.mkpath(QStringLiteral("download"))
            && folders.mkpath(QStringLiteral("data")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    QLibrary library(QStringLiteral(ICONLIB_LIBRARY_PATH));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    auto initial = reinterpret_cast<InitialIconLibDllFn>(library.resolve("InitialIconLibDll"));
    auto uninitial = reinterpret_cast<UninitialIconLibDllFn>(library.resolve("UninitialIconLibDll"));
    QVERIFY(initial && uninitial);

    LogCapture log(LogCapture::AllThreads);
    const QString appDir = root.filePath(QStringLiteral("app")) + QLatin1Char('/');
    TalIconLibHandle handle =
            initial(QFile::encodeName(appDir).constData(),
                    QFile::encodeName(root.filePath(QStringLiteral("download"))).constData(), 0, kRefusedFeed, 0);
    uninitial(handle);
    QVERIFY2(log.hasWarning(QStringLiteral("SQLite driver not found")), qPrintable(log.warnings().join('\n')));
    for (const QString &searched :
         {appDir + QStringLiteral("sqldrivers"), appDir + QStringLiteral("plugins/sqldrivers"),
          appDir + QStringLiteral("sqldrivers/sqldrivers")})
        QVERIFY2(log.hasWarning(QDir::toNativeSeparators(searched)), qPrintable(searched));
    // Each folder once.
    const QString warning = log.warnings().filter(QStringLiteral("SQLite driver not found")).constFirst();
    QStringList named = warning.section(QStringLiteral("Folders searched: "), 1).split(QStringLiteral(", "));
    QCOMPARE(named.removeDuplicates(), 0);
}

QTEST_APPLESS_MAIN(MissingDriverTest)
#include "tst_missingdriver.moc"
