#include "UpdateIconDb.h"

#include "IconLibLog.h"

#include <QDebug>

UpdateIconDb::UpdateIconDb(const QString &targetDir, const QString &updateUrl, int updateHostType)
    : QObject(nullptr),
      m_downloadDir(targetDir),
      m_updateUrl(updateUrl),
      m_updateHostType(updateHostType),
      m_downloadUrl(QLatin1String(""))
{
}

UpdateIconDb::~UpdateIconDb() = default;

void UpdateIconDb::process()
{
    qCDebug(lcIconLib) << "UpdateIconDb::process";
    checkUpdate();
}

void UpdateIconDb::downloadFinished()
{
    qCDebug(lcIconLib) << "UpdateIconDb::downloadFinished";
    m_downloadState.store(Finished);
    emit downloadFinishedSignal();
}

int UpdateIconDb::downloadState() const
{
    return m_downloadState.load();
}

QString UpdateIconDb::downloadUrl() const
{
    const std::lock_guard<std::mutex> lock(m_downloadUrlMutex);
    return m_downloadUrl;
}

void UpdateIconDb::setFeedTimeout(int milliseconds)
{
    m_feedTimeoutMs = milliseconds;
}
