// SPDX-License-Identifier: MIT
// Lookups of model names, icons, versions and style colours in an open icon database.
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconStyle.h"
#include "LogCapture.h"
#include "RefusedFeed.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Adds two models that look alike but end differently. The icon of cd-34 gets no row in the icon
// list, whereas that of ef-56 has a row with an empty image.
IconDbContent richContent()
{
    IconDbContent content = FixtureDb::standard(5, 2);
    content.models << qMakePair(QStringLiteral("cd-34"), QStringLiteral("ic_missing_image"))
                   << qMakePair(QStringLiteral("ef-56"), QStringLiteral("ic_text_image"));
    content.icons << qMakePair(QStringLiteral("ic_text_image"), QByteArray());
    return content;
}
}

// Tests that only read share the database written once by initTestCase(), and those that need
// other content write their own into a local folder. Each constructs its own TalCServerIconDB,
// which opens the file at once, and then calls single queries through the probe.
class QueriesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
    void sqlTextInModelNameIsPlainText();
    void imageStoredAsText();
    void missingTables_data();
    void missingTables();
    void versionsAndColour_data();
    void versionsAndColour();
    void closedDatabaseGivesEmptyResults();

private:
    QTemporaryDir m_app;
    // Shared by all instances and must stay without a downloaded database, since one with higher
    // numbers would be opened in place of the shipped file.
    QTemporaryDir m_download;
};

void QueriesTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A failure here makes Qt Test skip the other tests, so they never run against a missing
    // database.
    QVERIFY(FixtureDb::write(m_app.filePath(FixtureNames::shippedDb()), richContent()));
}

void QueriesTest::lookup_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<QString>("marker");  // id inside the returned SVG; empty: no bytes

    QTest::newRow("stored name") << "ab-12"
                                 << "ic_ab12"
                                 << "ab12";
    QTest::newRow("upper case finds lower-case row") << "AB-12"
                                                     << "ic_ab12"
                                                     << "ab12";
    QTest::newRow("unknown model falls back to default") << "zz-99" << FixtureNames::defaultIcon() << "default";
    // No image row is found, so the lookup moves on to the default icon.
    QTest::newRow("icon without image falls back to default") << "cd-34" << FixtureNames::defaultIcon() << "default";
    // Here the row exists and only its image is empty. That counts as an answer, so the icon keeps
    // its own name and no default is substituted.
    QTest::newRow("icon with empty image is its own") << "ef-56"
                                                      << "ic_text_image"
                                                      << "";
    // An empty model yields no name at all, unlike an unknown one, which yields the default icon.
    QTest::newRow("empty model") << ""
                                 << ""
                                 << "";
    QTest::newRow("null model") << QString() << ""
                                << "";
    QTest::newRow("utf-8 model") << QString::fromUtf8("Ünïcödé-1") << FixtureNames::defaultIcon() << "default";
}

void QueriesTest::lookup()
{
    QFETCH(QString, model);
    QFETCH(QString, iconName);
    QFETCH(QString, marker);

    TalCServerIconDB db(m_app.path(), m_download.path(), IconStyle::Light, kRefusedFeed, 0);
    const IconRecord record = TalCServerIconDBProbe(db).queryIcon(model);
    // Holds for every row, the empty model included: the flag says that the lookup was answered,
    // not that something was found.
    QVERIFY(record.lookedUp);
    QCOMPARE(record.iconName, iconName);
    if (marker.isEmpty())
        QVERIFY(record.image.isEmpty());
    else
        QVERIFY(record.image.contains(QStringLiteral("id=\"%1\"").arg(marker).toUtf8()));
}

// Model names holding quotes, statements or wildcards must be compared as plain values. If the
// text became part of the statement, a condition such as '1'='1' would match a stored row and
// return its icon instead of the default.
void QueriesTest::sqlTextInModelNameIsPlainText()
{
    TalCServerIconDB db(m_app.path(), m_download.path(), IconStyle::Light, kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);
    const QStringList hostile{
            QStringLiteral("ab-12\" OR \"1\"=\"1"),
            QStringLiteral("x' OR '1'='1"),
            QStringLiteral("x'; DROP TABLE %1; --").arg(FixtureNames::modelTable()),
            QStringLiteral("%"),
    };
    // The last name, a lone percent sign, would match every row if the comparison were done with
    // LIKE.
    for (const QString &model : hostile)
        QCOMPARE(probe.queryIcon(model).iconName, FixtureNames::defaultIcon());
    // A normal lookup afterwards shows that the model table is still there and the query still
    // works.
    QCOMPARE(probe.queryIcon(QStringLiteral("ab-12")).iconName, QStringLiteral("ic_ab12"));
}

// SQLite stores a type with each value, so the same column can hold an image as text or as a blob.
// The lookup has to return identical bytes for both.
void QueriesTest::imageStoredAsText()
{
    QTemporaryDir app;
    IconDbContent content = FixtureDb::standard(1, 1);
    QVERIFY(FixtureDb::write(app.filePath(FixtureNames::shippedDb()), content));
    {
        // The block ends the lifetime of the connection object and its query before
        // removeDatabase() is called; Qt warns and leaves queries invalid when a connection is
        // removed while in use.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(app.filePath(FixtureNames::shippedDb()));
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        QVERIFY(query.exec(
                QStringLiteral("UPDATE %1 SET IconImage = CAST(IconImage AS TEXT) WHERE IconName = 'ic_ab12'")
                        .arg(FixtureNames::imageTable())));
        // Confirms that the stored value really is text now. Without this the test could pass on
        // an unchanged blob.
        QVERIFY(query.exec(QStringLiteral("SELECT typeof(IconImage) FROM %1 WHERE IconName = 'ic_ab12'")
                                   .arg(FixtureNames::imageTable())));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("text"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    TalCServerIconDB db(app.path(), m_download.path(), IconStyle::Light, kRefusedFeed, 0);
    QCOMPARE(TalCServerIconDBProbe(db).queryIcon(QStringLiteral("AB-12")).image,
             FixtureDb::svgIcon(QStringLiteral("ab12")));
}

void QueriesTest::missingTables_data()
{
    QTest::addColumn<bool>("modelTable");
    QTest::addColumn<bool>("imageTable");
    QTest::addColumn<bool>("styleTable");
    QTest::addColumn<QString>("iconName");
    QTest::addColumn<bool>("hasImage");
    QTest::addColumn<bool>("lookedUp");
    QTest::addColumn<int>("styleVersion");
    QTest::addColumn<QString>("colour");

    // A failed statement is no answer, unlike an icon that has no image.
    QTest::newRow("no model table") << false << true << true << "" << false << false << 2 << "#ffffff";
    QTest::newRow("no image table") << true << false << true << "" << false << false << 2 << "#ffffff";
    // Only the style data is lost: the style version reads as 0 and the colour as empty, while the
    // icon is found as usual.
    QTest::newRow("no style table") << true << true << false << "ic_ab12" << true << true << 0 << "";
}

void QueriesTest::missingTables()
{
    QFETCH(bool, modelTable);
    QFETCH(bool, imageTable);
    QFETCH(bool, styleTable);
    QFETCH(QString, iconName);
    QFETCH(bool, hasImage);
    QFETCH(bool, lookedUp);
    QFETCH(int, styleVersion);
    QFETCH(QString, colour);

    QTemporaryDir app;
    IconDbContent content = FixtureDb::standard(5, 2);
    content.withModelTable = modelTable;
    content.withImageTable = imageTable;
    content.withStyleTable = styleTable;
    QVERIFY(FixtureDb::write(app.filePath(FixtureNames::shippedDb()), content));

    LogCapture log;
    TalCServerIconDB db(app.path(), m_download.path(), IconStyle::Light, kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);
    const IconRecord record = probe.queryIcon(QStringLiteral("ab-12"));
    QCOMPARE(record.iconName, iconName);
    QCOMPARE(!record.image.isEmpty(), hasImage);
    QCOMPARE(record.lookedUp, lookedUp);
    // The warning appears exactly when a lookup failed, so a missing style table must not cause
    // it.
    QCOMPARE(log.hasWarning(QStringLiteral("cannot be read")), !lookedUp);
    // Stays 5 in every row, because the database version does not depend on any of the three
    // tables.
    QCOMPARE(probe.localDbVersion(), 5);
    QCOMPARE(probe.localDbStyleVersion(), styleVersion);
    QCOMPARE(probe.styleColor(), colour);
    // The capture began before construction, so the colour must be logged once in all, however
    // often it is used. Without a style table there is no line, not even one with an empty colour.
    QCOMPARE(log.count(QStringLiteral("query color: %1").arg(colour)), styleTable ? 1 : 0);
}

void QueriesTest::versionsAndColour_data()
{
    QTest::addColumn<int>("style");
    // A variant, because the style version may be stored as a number or as text: "4" is read as 4,
    // and "x", which is no number, as 0.
    QTest::addColumn<QVariant>("styleVersionValue");
    QTest::addColumn<int>("userVersion");
    QTest::addColumn<int>("styleVersion");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QRgb>("fill");

    // The style rows hold colours no style draws: the fill comes from the style alone.
    QTest::newRow("dark") << int(IconStyle::Dark) << QVariant(3) << 7 << 3 << "#ff0000"
                          << QStringList{"query color: #ff0000"} << qRgb(0, 0, 0);
    QTest::newRow("light, version as text") << int(IconStyle::Light) << QVariant(QStringLiteral("4")) << 7 << 4
                                            << "#00ff00" << QStringList{"query color: #00ff00"} << qRgb(255, 255, 255);
    // A style value outside dark and light reads no colour and logs nothing, but it still draws,
    // with the same black fill as dark.
    QTest::newRow("style 2 reads no colour") << 2 << QVariant(3) << 7 << 3 << "" << QStringList{} << qRgb(0, 0, 0);
    QTest::newRow("no user version, no log") << int(IconStyle::Dark) << QVariant(QStringLiteral("x")) << 0 << 0
                                             << "#ff0000" << QStringList{"query color: #ff0000"} << qRgb(0, 0, 0);
}

void QueriesTest::versionsAndColour()
{
    QFETCH(int, style);
    QFETCH(QVariant, styleVersionValue);
    QFETCH(int, userVersion);
    QFETCH(int, styleVersion);
    QFETCH(QString, colour);
    QFETCH(QStringList, lines);
    QFETCH(QRgb, fill);

    QTemporaryDir app;
    IconDbContent content = FixtureDb::standard(userVersion, 0);
    // The positions matter: entry 0 is the style version, 1 the colour read for the dark style and
    // 2 the one for the light style.
    content.styles[0].second = styleVersionValue;
    content.styles[1].second = QStringLiteral("#ff0000");
    content.styles[2].second = QStringLiteral("#00ff00");
    QVERIFY(FixtureDb::write(app.filePath(FixtureNames::shippedDb()), content));

    TalCServerIconDB db(app.path(), m_download.path(), static_cast<IconStyle>(style), kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);
    // Started after construction, so it holds only what the three queries below write. The two
    // version queries add no line.
    LogCapture log;
    QCOMPARE(probe.queryDbVersion(), userVersion);
    QCOMPARE(probe.queryStyleVersion(), styleVersion);
    QCOMPARE(probe.queryStyleColor(), colour);
    QCOMPARE(log.lines(), lines);

    QVERIFY(db.getIconPngPath(QStringLiteral("ab-12"), 8, 8, app.path(), QStringLiteral("ab-12_8x8.png")));
    const QImage picture(app.filePath(QStringLiteral("ab-12_8x8.png")));
    QVERIFY(!picture.isNull());
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // A fully transparent pixel has no meaningful colour and is skipped. Smoothed edges
            // are partly transparent but keep the fill colour, so they are compared with their
            // alpha left out.
            if (qAlpha(pixel) == 0)
                continue;
            ++drawn;
            QCOMPARE(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)), fill);
        }
    }
    // Without this a blank picture would pass, as the loop would have compared nothing.
    QVERIFY(drawn > 0);
}

void QueriesTest::closedDatabaseGivesEmptyResults()
{
    TalCServerIconDB db(m_app.path(), m_download.path(), IconStyle::Light, kRefusedFeed, 0);
    TalCServerIconDBProbe probe(db);
    const QString missing = m_download.filePath(QStringLiteral("missing.db"));
    // Replaces the database opened by the constructor with a path that does not exist, which
    // leaves the instance closed.
    probe.openDb(missing);
    QVERIFY(!probe.isOpen());
    // Read-only: opening a missing file does not create an empty database.
    QVERIFY(!QFile::exists(missing));
    // Starts after the failed opening, so it checks the queries alone: on a closed database they
    // return defaults and write nothing.
    LogCapture log;
    QCOMPARE(probe.queryDbVersion(), 0);
    QCOMPARE(probe.queryStyleVersion(), 0);
    const IconRecord record = probe.queryIcon(QStringLiteral("ab-12"));
    QCOMPARE(record.iconName, QString());
    // Tells this case from an empty model in an open database, which also gives an empty name but
    // counts as looked up.
    QVERIFY(!record.lookedUp);
    QVERIFY(log.lines().isEmpty());
}

QTEST_GUILESS_MAIN(QueriesTest)
#include "tst_queries.moc"
