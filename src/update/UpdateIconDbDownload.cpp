#include "UpdateIconDb.h"

#include "DownloadManager.h"
#include "EventWait.h"
#include "IconLibLog.h"

#include <QDebug>

void UpdateIconDb::downloadOnlineDb()
{
    downloadOnlineDb(-1);
}

void UpdateIconDb::downloadOnlineDb(int timeoutMs)
{
    qCDebug(lcIconLib) << "UpdateIconDb::downloadOnlineDb";
    EventWait *wait = claimDownloadWait();
    if (!wait)
        return;

    m_downloadManager = new DownloadManager(nullptr, downloadUrl(), m_downloadDir);
    connect(m_downloadManager, SIGNAL(finished()), this, SLOT(downloadFinished()));
    wait->watch(m_downloadManager, SIGNAL(finished()));
    if (m_downloadManager->startDownload() && wait->wait(timeoutMs) == EventWait::DeadlineReached) {
        qCDebug(lcIconLib) << "UpdateIconDb::downloadOnlineDb" << "time limit reached";
        m_downloadManager->abort();
    }

    // Destroyed on the thread that made it; a transfer still running is abandoned without finished().
    delete m_downloadManager;
    m_downloadManager = nullptr;
    releaseDownloadWait();
}

EventWait *UpdateIconDb::claimDownloadWait()
{
    const std::lock_guard<std::mutex> lock(m_appMutex);
    if (m_app)
        return nullptr;
    // Made on the calling thread, whose event loop will run the download.
    m_app = new EventWait;
    return m_app;
}

void UpdateIconDb::releaseDownloadWait()
{
    EventWait *wait = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_appMutex);
        wait = m_app;
        m_app = nullptr;
    }
    delete wait;
}

bool UpdateIconDb::isDownloadWaiting() const
{
    const std::lock_guard<std::mutex> lock(m_appMutex);
    return m_app != nullptr;
}
