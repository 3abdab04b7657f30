// The library driven by a host without Qt, as a desktop host drives it.
#include "AppFolder.h"
#include "FixtureDb.h"
#include "IconHostRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {
const QString kNoFeed = QStringLiteral("http://127.0.0.1:9/SoftwareReleaseS.xml");

enum class Db { None, Standard, Garbage, NoModelTable, NoImageTable, NoStyleTable };

bool placeShipped(const AppFolder &folder, Db kind)
{
    IconDbContent content = FixtureDb::standard(5, 2);
    switch (kind) {
    case Db::None:
        return true;
    case Db::Garbage:
        return FixtureDb::writeGarbage(folder.shippedDbPath());
    case Db::NoModelTable:
        content.withModelTable = false;
        break;
    case Db::NoImageTable:
        content.withImageTable = false;
        break;
    case Db::NoStyleTable:
        content.withStyleTable = false;
        break;
    case Db::Standard:
        break;
    }
    return FixtureDb::write(folder.shippedDbPath(), content);
}
}

Q_DECLARE_METATYPE(Db)

class IconHostTest : public QObject
{
    Q_OBJECT

private slots:
    void cachedFileIsAnsweredAsIs();
    void badInputGetsDefinedAnswers_data();
    void badInputGetsDefinedAnswers();
};

void IconHostTest::cachedFileIsAnsweredAsIs()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, Db::Standard));
    QVERIFY(QDir().mkpath(folder.cacheDir()));
    const QString cached = folder.cacheDir() + QStringLiteral("/AB-12_64x48.png");
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("cached earlier");
    file.close();

    const IconHostRun run = IconHostRun::run(folder, {QStringLiteral("--feed"), kNoFeed, QStringLiteral("--size"),
                                                      QStringLiteral("64x48"), QStringLiteral("AB-12")});
    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.answers.size(), 1);
    QCOMPARE(run.answers[0].second, cached);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("cached earlier"));
}

void IconHostTest::badInputGetsDefinedAnswers_data()
{
    QTest::addColumn<Db>("db");
    QTest::newRow("no database") << Db::None;
    QTest::newRow("database") << Db::Standard;
    QTest::newRow("not a database") << Db::Garbage;
    QTest::newRow("no model table") << Db::NoModelTable;
    QTest::newRow("no image table") << Db::NoImageTable;
    QTest::newRow("no style table") << Db::NoStyleTable;
}

void IconHostTest::badInputGetsDefinedAnswers()
{
    QFETCH(Db, db);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(placeShipped(folder, db));

    const QStringList models{QStringLiteral("AB-12"), QStringLiteral(""), QStringLiteral("a/b\\c"),
                             QStringLiteral(":*?\"<>|"), QStringLiteral("tab\there"),
                             QStringLiteral("x\" OR \"1\"=\"1"), QStringLiteral("'; DROP TABLE ModelIconTable; --"),
                             QStringLiteral("%1%2")};
    const IconHostRun run = IconHostRun::run(folder, QStringList{QStringLiteral("--feed"), kNoFeed,
                                                                 QStringLiteral("--null-model"), QStringLiteral("--size"),
                                                                 QStringLiteral("16x16"), QStringLiteral("--size"),
                                                                 QStringLiteral("0x16")} + models);
    QVERIFY2(run.finished && !run.crashed && run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.answers.size(), 2 * (models.size() + 1));
    for (const auto &answer : run.answers) {
        const QFileInfo path(answer.second);
        QVERIFY2(path.absolutePath() == folder.cacheDir(), qPrintable(answer.second));
        QVERIFY(!path.fileName().contains(QLatin1Char('/')));
        if (answer.second.contains(QStringLiteral("_0x16.png")))
            QFAIL("a picture of width 0 cannot exist: the default picture is the answer");
    }
    QVERIFY(QFile::exists(folder.shippedDbPath()) == (db != Db::None));
}

QTEST_GUILESS_MAIN(IconHostTest)
#include "tst_iconhost.moc"
