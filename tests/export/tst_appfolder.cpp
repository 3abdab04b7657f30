// SPDX-License-Identifier: MIT
// What the host's application folder gives: the plug-in search roots and the shipped database's
// path, only for a folder that is given, absolute and exists.
#include "HostAppFolder.h"
#include "PluginPaths.h"

#include <QtTest>

// Checks which application folders are accepted, against a temporary folder that holds a real
// subfolder and a real file. Data rows are written as patterns, and the test bodies pass input and
// expectation alike through resolved(), so both refer to the same root. A refused folder adds no
// search roots, which leaves just the host's own paths, and it yields an empty database path.
// initTestCase() has to create the entries first, because acceptance depends on what exists on
// disk.
class AppFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginPaths_data();
    void pluginPaths();
    void backslashesBecomeSlashes();
    void shippedDbPath_data();
    void shippedDbPath();

private:
    // Rows name folders relative to a temporary folder: "%1" stands for it, without a separator.
    QString resolved(const QString &pattern) const;
    QStringList resolved(const QStringList &patterns) const;

    QTemporaryDir m_root;
};

void AppFolderTest::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The non-ASCII row expects search roots, so its folder has to exist.
    QVERIFY(QDir(m_root.path()).mkpath(QString::fromUtf8("Prüfung App")));
    // Absolute and existing but not a folder, for the rows that must be refused on that ground
    // alone. Opening it for writing creates it.
    QFile file(m_root.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QString AppFolderTest::resolved(const QString &pattern) const
{
    // arg() prints a warning when there is no placeholder, so such text is returned untouched; a
    // null string stays null.
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(m_root.path()) : pattern;
}

QStringList AppFolderTest::resolved(const QStringList &patterns) const
{
    QStringList paths;
    for (const QString &pattern : patterns)
        paths << resolved(pattern);
    return paths;
}

void AppFolderTest::pluginPaths_data()
{
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QStringList>("keptPaths");
    QTest::addColumn<QStringList>("expected");

    const QStringList roots{"%1/", "%1/plugins", "%1/sqldrivers"};
    QTest::newRow("folder") << "%1/" << QStringList() << roots;
    // The missing separator has to be added before the subfolder names: "/tmp/x" must give
    // "/tmp/x/plugins", not its sibling "/tmp/xplugins".
    QTest::newRow("no trailing separator stays inside") << "%1" << QStringList() << roots;
    QTest::newRow("non-ascii") << QString::fromUtf8("%1/Prüfung App/") << QStringList()
                               << QStringList{QString::fromUtf8("%1/Prüfung App/"),
                                              QString::fromUtf8("%1/Prüfung App/plugins"),
                                              QString::fromUtf8("%1/Prüfung App/sqldrivers")};
    QTest::newRow("host folders after") << "%1/" << QStringList{"/usr/lib/qt5/plugins", "/opt/host"}
                                        << roots + QStringList{"/usr/lib/qt5/plugins", "/opt/host"};
    // Two of the three kept paths are already among the roots and are dropped, which leaves four
    // entries with the roots in front.
    QTest::newRow("own folders once") << "%1/" << QStringList{"%1/", "/usr/lib/qt5/plugins", "%1/sqldrivers"}
                                      << roots + QStringList{"/usr/lib/qt5/plugins"};

    // Nothing relative to the current folder, nothing that is not a folder: only the host's own.
    const QStringList host{"/usr/lib/qt5/plugins"};
    QTest::newRow("null") << QString() << host << host;
    QTest::newRow("empty") << "" << host << host;
    QTest::newRow("empty, no host folders") << "" << QStringList() << QStringList();
    QTest::newRow("relative") << "app/" << host << host;
    QTest::newRow("current folder") << "./" << host << host;
    QTest::newRow("missing") << "%1/missing/" << host << host;
    QTest::newRow("a file") << "%1/file" << host << host;
    // Qt's resources count as absolute to Qt, and their root exists (found by fuzz_appdir).
    QTest::newRow("resource root") << ":/" << host << host;
    QTest::newRow("resource path") << ":.//" << host << host;
}

void AppFolderTest::pluginPaths()
{
    QFETCH(QString, appDir);
    QFETCH(QStringList, keptPaths);
    QFETCH(QStringList, expected);
    QCOMPARE(PluginPaths::forAppDir(resolved(appDir), resolved(keptPaths)), resolved(expected));
}

void AppFolderTest::backslashesBecomeSlashes()
{
    // The roots are derived from the text alone, so this folder need not exist and the check runs
    // on every platform.
    QCOMPARE(HostAppFolder::pluginRootsOf(QStringLiteral("C:\\App\\")),
             QStringList({"C:/App/", "C:/App/plugins", "C:/App/sqldrivers"}));
}

void AppFolderTest::shippedDbPath_data()
{
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QString>("expected");
    // The separator the code adds is the platform's own, while one that the folder already ends in
    // is kept as given.
    const QString separator = QDir::separator();
    QTest::newRow("trailing separator, none added") << "%1/"
                                                    << "%1/deviceicon.db";
    QTest::newRow("no trailing separator") << "%1"
                                           << "%1" + separator + "deviceicon.db";
    QTest::newRow("null") << QString() << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("relative") << "app/" << QString();
    QTest::newRow("missing") << "%1/missing/" << QString();
    QTest::newRow("a file") << "%1/file" << QString();
    QTest::newRow("resource root") << ":/" << QString();
}

void AppFolderTest::shippedDbPath()
{
    QFETCH(QString, appDir);
    QFETCH(QString, expected);
    const HostAppFolder folder(resolved(appDir));
    QCOMPARE(folder.shippedDbPath(), resolved(expected));
    // The three answers must agree: a folder is usable exactly when it has a database path and
    // reports no problem.
    QCOMPARE(folder.isUsable(), !expected.isEmpty());
    QCOMPARE(folder.problem().isEmpty(), folder.isUsable());
}

// Runs without an application object, so the code under test must work before one exists.
QTEST_APPLESS_MAIN(AppFolderTest)
#include "tst_appfolder.moc"
