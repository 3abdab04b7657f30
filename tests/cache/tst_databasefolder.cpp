// SPDX-License-Identifier: MIT
// The picture folder an instance answers from changes with each number of the database it has open:
// the same file rewritten with another version or style version gives another folder, the same
// numbers the same folder.
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconStyle.h"
#include "RefusedFeed.h"
#include "TalCServerIconDB.h"

#include <QTemporaryDir>
#include <QtTest>

class DatabaseFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void folderFollowsTheNumbers_data();
    void folderFollowsTheNumbers();

private:
    // The folder an instance answers from with a shipped database of those numbers.
    QString folderFor(int dbVersion, int styleVersion);

    QTemporaryDir m_app;
    QTemporaryDir m_download;
    QTemporaryDir m_cache;
};

void DatabaseFolderTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_app.isValid() && m_download.isValid() && m_cache.isValid());
}

QString DatabaseFolderTest::folderFor(int dbVersion, int styleVersion)
{
    if (!FixtureDb::write(m_app.filePath(FixtureNames::shippedDb()), FixtureDb::standard(dbVersion, styleVersion)))
        return QString();
    TalCServerIconDB db(m_app.path(), m_download.path(), IconStyle::Dark, kRefusedFeed, 0);
    db.useCacheFolder(QDir::toNativeSeparators(m_cache.path()));
    return db.pictureFolder().path();
}

void DatabaseFolderTest::folderFollowsTheNumbers_data()
{
    QTest::addColumn<int>("secondVersion");
    QTest::addColumn<int>("secondStyleVersion");
    QTest::addColumn<bool>("sameFolder");
    // The first database is version 5, style version 2.
    QTest::newRow("same numbers") << 5 << 2 << true;
    QTest::newRow("another version") << 6 << 2 << false;
    QTest::newRow("another style version") << 5 << 3 << false;
}

void DatabaseFolderTest::folderFollowsTheNumbers()
{
    QFETCH(int, secondVersion);
    QFETCH(int, secondStyleVersion);
    QFETCH(bool, sameFolder);
    const QString first = folderFor(5, 2);
    const QString second = folderFor(secondVersion, secondStyleVersion);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QCOMPARE(first == second, sameFolder);
}

QTEST_GUILESS_MAIN(DatabaseFolderTest)
#include "tst_databasefolder.moc"
