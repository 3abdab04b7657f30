// SPDX-License-Identifier: MIT
// Two runs of a host without Qt (iconhost) that share one per-user data folder: whatever the first run
// drew, the second run's answer is what a fresh drawing from the database and style it has in use
// shows, pixel for pixel. Also: the default picture has the size asked for.
#include "AppFolder.h"
#include "CacheLayout.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "IconHostRun.h"
#include "RefusedFeed.h"
#include "TestUpdateHost.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

namespace {

enum class Scenario
{
    StyleChange,         // the same database, another style
    DownloadedDatabase,  // the first run downloads a database that gives the model another icon
    SlowDownload,        // the model is asked during a download, after another unknown model
    RefusedOffer,        // the feed offers a database at an address the update refuses
};

// Icons that tell each other apart by their pixels.
QByteArray box(const QString &rect)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><path d=\"%1\"/></svg>")
            .arg(rect)
            .toUtf8();
}

// default: the whole square; ab-12: the left half (the right half from version 6 on); new-1 (from
// version 6 on): a small box in the middle.
IconDbContent database(int version)
{
    IconDbContent content = FixtureDb::standard(version, 2);
    content.icons = {{FixtureNames::defaultIcon(), box(QStringLiteral("M0 0h16v16H0z"))},
                     {QStringLiteral("ic_ab12"),
                      box(version >= 6 ? QStringLiteral("M8 0h8v16H8z") : QStringLiteral("M0 0h8v16H0z"))}};
    if (version >= 6) {
        content.models.append({QStringLiteral("new-1"), QStringLiteral("ic_new")});
        content.icons.append({QStringLiteral("ic_new"), box(QStringLiteral("M6 6h4v4H6z"))});
    }
    return content;
}

bool ranCleanly(const IconHostRun &run)
{
    return run.finished && !run.crashed && run.exitCode == 0;
}

QString answerFor(const IconHostRun &run, const QString &model)
{
    for (const auto &answer : run.answers) {
        if (answer.first == model)
            return answer.second;
    }
    return QString();
}

QImage pixels(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// The picture a run with the same databases and style draws into a per-user folder of its own; a null
// one when that run did not draw it, with what went wrong in failure.
QImage freshDrawing(const AppFolder &used, const QString &style, const QString &model, QString &failure)
{
    AppFolder fresh;
    if (!fresh.isValid() || !QFile::copy(used.shippedDbPath(), fresh.shippedDbPath())) {
        failure = QStringLiteral("no fresh application folder");
        return QImage();
    }
    if (QFile::exists(used.downloadedDbPath()) && !QFile::copy(used.downloadedDbPath(), fresh.downloadedDbPath())) {
        failure = QStringLiteral("the downloaded database could not be copied");
        return QImage();
    }
    const IconHostRun run =
            IconHostRun::run(fresh, {QStringLiteral("--feed"), kRefusedFeed, QStringLiteral("--style"), style, model});
    const QString answer = answerFor(run, model);
    const QImage drawing = ranCleanly(run) ? pixels(answer) : QImage();
    if (drawing.isNull())
        failure = QStringLiteral("finished %1, crashed %2, exit code %3, answer '%4', output:\n%5")
                          .arg(run.finished)
                          .arg(run.crashed)
                          .arg(run.exitCode)
                          .arg(answer, run.errorOutput);
    return drawing;
}

}

Q_DECLARE_METATYPE(Scenario)

class FreshPicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondRunAnswersWhatItsDatabaseAndStyleShow_data();
    void secondRunAnswersWhatItsDatabaseAndStyleShow();
    void defaultPictureHasTheSizeAskedFor();

private:
    // The first run's feed and the arguments after it.
    QStringList firstRun(Scenario scenario, const AppFolder &folder);

    TestUpdateHost m_host;
};

void FreshPicturesTest::initTestCase()
{
    QVERIFY(m_host.start());
}

QStringList FreshPicturesTest::firstRun(Scenario scenario, const AppFolder &folder)
{
    const QString feedPath = QStringLiteral("/SoftwareReleaseS.xml");
    const QString dbPath = QStringLiteral("/db/") + FixtureNames::downloadedDb();
    const QString staged = folder.downloadDir() + QLatin1Char('/') + FixtureNames::stagedDbPattern();
    const QStringList feed{QStringLiteral("--feed"), m_host.url(feedPath)};
    TestUpdateHost::Answer download = TestUpdateHost::Answer::bytes(FixtureDb::databaseBytes(database(6)));
    switch (scenario) {
    case Scenario::StyleChange:
        return {QStringLiteral("--feed"), kRefusedFeed, QStringLiteral("AB-12")};
    case Scenario::DownloadedDatabase:
        // A newer style version is downloaded at once, whatever the requests ask.
        m_host.setRoute(feedPath, TestUpdateHost::Answer::bytes(feedText(6, 3, m_host.url(dbPath))));
        m_host.setRoute(dbPath, download);
        return feed
                + QStringList{QStringLiteral("--wait-after"), staged, QStringLiteral("--stable"),
                              QStringLiteral("AB-12")};
    case Scenario::SlowDownload:
        m_host.setRoute(feedPath, TestUpdateHost::Answer::bytes(feedText(6, 2, m_host.url(dbPath))));
        // The transfer stops part of the way, so that both unknown models are asked while it runs; it is
        // abandoned at teardown.
        download.stallAfterBytes = 4096;
        m_host.setRoute(dbPath, download);
        return feed
                + QStringList{QStringLiteral("--wait-before"), staged, QStringLiteral("ZX-1"), QStringLiteral("NEW-1")};
    case Scenario::RefusedOffer:
        m_host.setRoute(
                feedPath,
                TestUpdateHost::Answer::bytes(feedText(6, 2, QStringLiteral("file:///nowhere/deviceicon_dl.db"))));
        // The feed's answer may come before the requests or after them (and the refused download be
        // asked for in between); the second run's answer must be fresh in every order.
        return feed + QStringList{QStringLiteral("ZX-1"), QStringLiteral("NEW-1")};
    }
    return {};
}

void FreshPicturesTest::secondRunAnswersWhatItsDatabaseAndStyleShow_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QStringList>("styles");  // of the first run, of the second
    QTest::addColumn<QString>("model");
    const QStringList light{"light", "light"};
    const QStringList dark{"dark", "dark"};
    QTest::newRow("light, then dark") << Scenario::StyleChange << QStringList{"light", "dark"} << "AB-12";
    QTest::newRow("dark, then light") << Scenario::StyleChange << QStringList{"dark", "light"} << "AB-12";
    QTest::newRow("database 5, then a downloaded 6") << Scenario::DownloadedDatabase << light << "AB-12";
    QTest::newRow("unknown during a download, then known") << Scenario::SlowDownload << light << "NEW-1";
    QTest::newRow("refused offer, then known") << Scenario::RefusedOffer << dark << "NEW-1";
}

void FreshPicturesTest::secondRunAnswersWhatItsDatabaseAndStyleShow()
{
    QFETCH(Scenario, scenario);
    QFETCH(QStringList, styles);
    QFETCH(QString, model);
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), database(5)));

    const IconHostRun first =
            IconHostRun::run(folder, QStringList{QStringLiteral("--style"), styles[0]} + firstRun(scenario, folder));
    QVERIFY2(ranCleanly(first), qPrintable(first.errorOutput));
    QVERIFY2(!answerFor(first, model).isEmpty() || scenario == Scenario::DownloadedDatabase,
             qPrintable(first.errorOutput));
    switch (scenario) {
    case Scenario::DownloadedDatabase:
        QVERIFY2(QFile::exists(folder.downloadedDbPath()), qPrintable(first.errorOutput));
        break;
    case Scenario::SlowDownload:
        QVERIFY(!QFile::exists(folder.downloadedDbPath()));
        // A later run's download of the same database lands.
        QVERIFY(FixtureDb::write(folder.downloadedDbPath(), database(6)));
        break;
    case Scenario::RefusedOffer:
        QVERIFY(!QFile::exists(folder.downloadedDbPath()));
        // The host's next version ships the database that knows the model.
        QVERIFY(FixtureDb::write(folder.shippedDbPath(), database(6)));
        break;
    case Scenario::StyleChange:
        break;
    }
    // The first run's answer for the model is the default picture where its database did not know it.
    if (model == QLatin1String("NEW-1"))
        QVERIFY(FixtureNames::isDefaultPicture(QFileInfo(answerFor(first, model)).fileName()));

    const IconHostRun second = IconHostRun::run(
            folder, {QStringLiteral("--feed"), kRefusedFeed, QStringLiteral("--style"), styles[1], model});
    QVERIFY2(ranCleanly(second), qPrintable(second.errorOutput));
    const QString answer = answerFor(second, model);
    QVERIFY2(CacheLayout::isInPictureFolder(folder.cacheDir(), answer), qPrintable(answer));
    QString failure;
    const QImage expected = freshDrawing(folder, styles[1], model, failure);
    QVERIFY2(!expected.isNull(), qPrintable(failure));
    QVERIFY2(pixels(answer) == expected, qPrintable(answer));
}

void FreshPicturesTest::defaultPictureHasTheSizeAskedFor()
{
    AppFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), database(5)));
    const QList<int> sides{40, 80, 24};
    QStringList arguments{QStringLiteral("--feed"), kRefusedFeed};
    for (int side : sides)
        arguments << QStringLiteral("--size") << QStringLiteral("%1x%1").arg(side);
    arguments << QStringLiteral("ZX-9999");

    const IconHostRun run = IconHostRun::run(folder, arguments);

    QVERIFY2(ranCleanly(run), qPrintable(run.errorOutput));
    QCOMPARE(run.answers.size(), sides.size());
    for (int i = 0; i < sides.size(); ++i) {
        const QString answer = run.answers[i].second;
        QCOMPARE(QFileInfo(answer).fileName(), FixtureNames::defaultPicture(sides[i], sides[i]));
        QCOMPARE(QImage(answer).size(), QSize(sides[i], sides[i]));
    }
}

QTEST_GUILESS_MAIN(FreshPicturesTest)
#include "tst_freshpictures.moc"
