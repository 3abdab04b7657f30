#include "UpdateIconDb.h"

#include "DownloadManager.h"
#include "EventWait.h"

#include <QDebug>

void UpdateIconDb::downloadOnlineDb()
{
    qDebug() << "UpdateIconDb::downloadOnlineDb";
    EventWait wait;
    EventWait *idle = nullptr;
    if (!m_app.compare_exchange_strong(idle, &wait))
        return;

    m_downloadManager = new DownloadManager(nullptr, downloadUrl(), m_downloadDir);
    connect(m_downloadManager, SIGNAL(finished()), this, SLOT(downloadFinished()));
    wait.quitOn(m_downloadManager, SIGNAL(finished()));
    if (m_downloadManager->startDownload())
        wait.exec();

    delete m_downloadManager;
    m_downloadManager = nullptr;
    m_app.store(nullptr);
}
