// SPDX-License-Identifier: MIT
// A device that reports no model: a null, empty or blank model name gets the default picture of the
// size asked for, never a picture under a nameless file, and starts no download. White space alone
// counts as no name: devices pad fixed-width model fields with blanks, and no database row can name
// such a model. The entry points are compiled into this test so that the instance can be watched.
#include "AppFolder.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "PixelCensus.h"
#include "RefusedFeed.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TalServerIconLib.h"
#include "TestUpdateHost.h"
#include "WaitWithoutEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

class NamelessModelTest : public QObject
{
    Q_OBJECT

private slots:
    void namelessModelGetsTheDefaultPicture_data();
    void namelessModelGetsTheDefaultPicture();
    void namelessRequestStartsNoDownload();
};

namespace {
// Each with its row name; a null model stands apart from the empty one.
const QList<QPair<const char *, QByteArray>> kNamelessModels{
        {"null", QByteArray()},
        {"empty", QByteArray("")},
        {"a space", QByteArray(" ")},
        {"ASCII white space of every kind", QByteArray(" \t\n\v\f\r ")},
        {"no-break and ideographic spaces", QByteArray("\xc2\xa0\xe3\x80\x80")},
};

const char *modelPointer(const QByteArray &model)
{
    return model.isNull() ? nullptr : model.constData();
}

QString answerFor(TalIconLibHandle handle, const char *model, int width, int height)
{
    char buffer[4096] = {};
    GetImagePath(handle, model, width, height, buffer);
    return QString::fromUtf8(buffer);
}
}

void NamelessModelTest::namelessModelGetsTheDefaultPicture_data()
{
    QTest::addColumn<QByteArray>("model");
    for (const auto &[name, model] : kNamelessModels)
        QTest::newRow(name) << model;
}

void NamelessModelTest::namelessModelGetsTheDefaultPicture()
{
    QFETCH(QByteArray, model);
    AppFolder folder;
    QVERIFY(folder.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.dataHome()));
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    TalIconLibHandle handle =
            InitialIconLibDll(QFile::encodeName(folder.appDir()).constData(),
                              QFile::encodeName(folder.downloadDir()).constData(), 1, kRefusedFeed, 0);
    QVERIFY(handle);

    const QString drawn = answerFor(handle, modelPointer(model), 40, 30);
    const QFileInfo answer(drawn);
    QCOMPARE(answer.fileName(), FixtureNames::defaultPicture(40, 30));
    const QImage nameless(drawn);
    QVERIFY2(PixelCensus::of(nameless, qRgb(255, 255, 255)).opaque > 0, qPrintable(drawn));
    QCOMPARE(answer.absoluteDir().entryList({QStringLiteral("*.png")}, QDir::Files), QStringList{answer.fileName()});
    // Answered again from the cache, still without a nameless file.
    QCOMPARE(answerFor(handle, modelPointer(model), 40, 30), drawn);
    QCOMPARE(answer.absoluteDir().entryList({QStringLiteral("*.png")}, QDir::Files), QStringList{answer.fileName()});

    QVERIFY(QFile::remove(drawn));
    QCOMPARE(answerFor(handle, "unknown-model", 40, 30), drawn);
    UninitialIconLibDll(handle);
    QCOMPARE(QImage(drawn), nameless);
}

// Before the release feed is read, the update step notes a default answer as waiting for the feed's
// offer (the unknown model shows it does); a nameless request never reaches that step.
void NamelessModelTest::namelessRequestStartsNoDownload()
{
    TestUpdateHost host;
    QVERIFY(host.start());
    AppFolder folder;
    QVERIFY(folder.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.dataHome()));
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    const QString dbPath = QStringLiteral("/db/") + FixtureNames::downloadedDb();
    host.setRoute(dbPath, TestUpdateHost::Answer::bytes(FixtureDb::databaseBytes(FixtureDb::standard(7, 2))));
    // The feed offers a newer database but never finishes while the test asks.
    TestUpdateHost::Answer feed = TestUpdateHost::Answer::bytes(feedText(7, 2, host.url(dbPath)));
    feed.stallAfterBytes = 0;
    host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"), feed);

    TalIconLibHandle handle = InitialIconLibDll(
            QFile::encodeName(folder.appDir()).constData(), QFile::encodeName(folder.downloadDir()).constData(), 1,
            host.url(QStringLiteral("/SoftwareReleaseS.xml")).toUtf8().constData(), 0);
    QVERIFY(handle);
    TalCServerIconDBProbe probe(*reinterpret_cast<TalCServerIconDB *>(handle));
    QVERIFY(waitWithoutEvents([&] { return !host.requests().isEmpty(); }));
    QVERIFY(probe.worker());

    for (const auto &[name, model] : kNamelessModels) {
        QCOMPARE(QFileInfo(answerFor(handle, modelPointer(model), 24, 18)).fileName(),
                 FixtureNames::defaultPicture(24, 18));
        QVERIFY2(!probe.defaultIconPending() && !probe.downloadRequested(), name);
    }

    QCOMPARE(QFileInfo(answerFor(handle, "unknown-model", 24, 18)).fileName(), FixtureNames::defaultPicture(24, 18));
    QVERIFY(probe.defaultIconPending());
    UninitialIconLibDll(handle);
    QCOMPARE(host.requests().size(), 1);
}

QTEST_GUILESS_MAIN(NamelessModelTest)
#include "tst_namelessmodel.moc"
