// SPDX-License-Identifier: MIT
// A Qt host that calls GetImagePath again from an event handler while its own request waits for a
// download on the same thread: the inner call must answer at once instead of deadlocking on the
// render mutex. The entry points are compiled into this test so the worker can be watched.
#include "AppFolder.h"
#include "DownloadState.h"
#include "FeedText.h"
#include "FixtureDb.h"
#include "FixtureNames.h"
#include "LibraryApplication.h"
#include "TalCServerIconDB.h"
#include "TalCServerIconDBProbe.h"
#include "TalServerIconLib.h"
#include "TestUpdateHost.h"
#include "UpdateIconDb.h"
#include "WaitWithoutEvents.h"

#include <QFileInfo>
#include <QTimer>
#include <QtTest>

#include <future>
#include <thread>

namespace {
// Keeps the library thread busy with a task from the moment it is made until end().
class LibraryThreadHold
{
public:
    LibraryThreadHold() : m_holder([this] { LibraryApplication::run([this] { m_release.get_future().wait(); }); }) { }
    ~LibraryThreadHold() { end(); }
    void end()
    {
        if (!m_holder.joinable())
            return;
        m_release.set_value();
        m_holder.join();
    }

private:
    std::promise<void> m_release;
    std::thread m_holder;
};
}

class ReentryTest : public QObject
{
    Q_OBJECT

private slots:
    void requestFromAnEventHandlerDuringADownload();
};

void ReentryTest::requestFromAnEventHandlerDuringADownload()
{
    TestUpdateHost host;
    QVERIFY(host.start());
    AppFolder folder;
    QVERIFY(folder.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.dataHome()));
    QVERIFY(FixtureDb::write(folder.shippedDbPath(), FixtureDb::standard(5, 2)));
    QVERIFY(FixtureDb::write(folder.downloadedDbPath(), FixtureDb::standard(6, 2)));
    const QByteArray newer = FixtureDb::databaseBytes(FixtureDb::standard(7, 2));
    // The worker's own download fails, so the offer stays to be fetched by a request.
    host.setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), TestUpdateHost::Answer::bytes({}, 404));
    // The feed answers late, so that the library thread is held (below) before the worker ends.
    TestUpdateHost::Answer feed = TestUpdateHost::Answer::bytes(
            feedText(7, 2, host.url(QStringLiteral("/db/") + FixtureNames::downloadedDb())));
    feed.delayMs = 300;
    host.setRoute(QStringLiteral("/SoftwareReleaseS.xml"), feed);

    TalIconLibHandle handle = InitialIconLibDll(
            QFile::encodeName(folder.appDir()).constData(), QFile::encodeName(folder.downloadDir()).constData(), 1,
            host.url(QStringLiteral("/SoftwareReleaseS.xml")).toUtf8().constData(), 0);
    TalCServerIconDBProbe probe(*reinterpret_cast<TalCServerIconDB *>(handle));
    // The library thread, where the instance lives, is kept busy: the ended worker's queued request
    // to destroy it waits, and the worker stays.
    LibraryThreadHold hold;
    QVERIFY(waitWithoutEvents([&] {
        return probe.worker()->downloadState() == DownloadState::Finished && !probe.worker()->isDownloadWaiting();
    }));

    // The feed announced 7 over the 6 in play and the worker's download failed: the next
    // default-picture request downloads again,
    // on this thread, slowly enough for a timer to fire inside its event loop.
    TestUpdateHost::Answer trickle = TestUpdateHost::Answer::bytes(newer);
    trickle.chunkBytes = 1024;
    trickle.chunkIntervalMs = 40;
    host.setRoute(QStringLiteral("/db/") + FixtureNames::downloadedDb(), trickle);

    bool outerRunning = false;
    bool innerDuringOuter = false;
    QString inner;
    QTimer::singleShot(100, [&] {
        char buffer[4096];
        GetImagePath(handle, "unknown-2", 20, 20, buffer);
        inner = QString::fromUtf8(buffer);
        innerDuringOuter = outerRunning;
    });
    char buffer[4096];
    outerRunning = true;
    GetImagePath(handle, "unknown-1", 16, 16, buffer);
    outerRunning = false;

    QVERIFY(innerDuringOuter);
    QCOMPARE(QFileInfo(inner).fileName(), FixtureNames::defaultPicture(20, 20));
    QCOMPARE(QFileInfo(QString::fromUtf8(buffer)).fileName(), FixtureNames::defaultPicture(16, 16));
    hold.end();
    UninitialIconLibDll(handle);
}

QTEST_GUILESS_MAIN(ReentryTest)
#include "tst_reentry.moc"
