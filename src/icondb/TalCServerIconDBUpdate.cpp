// SPDX-License-Identifier: MIT
#include "TalCServerIconDB.h"

#include "DownloadState.h"
#include "IconDbType.h"
#include "IconLibLog.h"
#include "UpdateIconDb.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

namespace {
// The instance whose worker lock a request on this thread holds. A slot that the request's event
// loop runs on the same thread must not try that lock again (a standard mutex allows no such try).
thread_local const TalCServerIconDB *t_workerLockHolder = nullptr;
}

bool TalCServerIconDB::tryLockWorker()
{
    return t_workerLockHolder != this && m_workerLock.try_lock();
}

void TalCServerIconDB::checkNewDbUpdate()
{
    if (m_updateIconDb) {
        qCDebug(lcIconLib) << "TalCServerIconDB::checkNewDbUpdate"
                           << "return";
        return;
    }
    if (!m_handOver.updateEnabled() || !m_handOver.prepareStaging())
        return;
    QMutexLocker locker(&m_mutex);
    const std::lock_guard<std::mutex> workerLocker(m_workerLock);
    m_updateThread = new QThread;
    m_updateIconDb = new UpdateIconDb(m_handOver.stagingPath(), m_updateUrl, m_updateHostType);
    m_updateIconDb->setTargetFile(m_handOver.stagingFile());
    m_updateIconDb->setInstalledVersions(inUseVersions());
    m_updateIconDb->setRecord(m_handOver.loadRecord(m_onlineDbExists));
    m_updateIconDb->moveToThread(m_updateThread);
    m_handOver.follow(m_updateIconDb);
    connectWorker();
    m_updateThread->start(QThread::InheritPriority);
}

QVector<TalCServerIconDB::Wiring> TalCServerIconDB::workerWiring() const
{
    QObject *instance = const_cast<TalCServerIconDB *>(this);
    return {
            {m_updateThread, SIGNAL(started()), m_updateIconDb, SLOT(process())},
            // Direct: quit() is thread-safe, and no queued call may target the thread object, which a
            // request thread may destroy.
            {m_updateIconDb, SIGNAL(downloadFinishedSignal()), m_updateThread, SLOT(quit()), Qt::DirectConnection},
            {m_updateIconDb, SIGNAL(downloadFinishedSignal()), instance, SLOT(downloadDbFinished())},
            {m_updateThread, SIGNAL(finished()), instance, SLOT(deleteUpdatIconDb())},
    };
}

void TalCServerIconDB::connectWorker()
{
    for (const Wiring &w : workerWiring())
        connect(w.sender, w.signal, w.receiver, w.slot, w.type);
}

void TalCServerIconDB::disconnectWorker()
{
    for (const Wiring &w : workerWiring())
        disconnect(w.sender, w.signal, w.receiver, w.slot);
}

void TalCServerIconDB::checkDefaultIconUpdate()
{
    const std::lock_guard<std::mutex> workerLocker(m_workerLock);
    const TalCServerIconDB *const previousHolder = t_workerLockHolder;
    t_workerLockHolder = this;
    deletePendingWorker();
    const IconDbVersions inUse = inUseVersions();
    if (!m_onlineDbExists)
        takeOverFinishedDownload();
    if (m_onlineDbVersion == 0 && m_updateIconDb)
        m_updateIconDb->getOnlineDbVersion(&m_onlineDbVersion, &m_onlineDbStyleVersion);
    const IconDbVersions announced{m_onlineDbVersion, m_onlineDbStyleVersion};
    if (m_onlineDbVersion == 0)
        m_defaultIconPending = true;
    else if (announced.isNewerThan(inUse) && m_updateIconDb)
        requestNewerDb();
    deletePendingWorker();
    t_workerLockHolder = previousHolder;
}

void TalCServerIconDB::takeOverFinishedDownload()
{
    replaceOnlineDb();
    m_onlineDbExists = QFile::exists(m_handOver.installedPath());
    if (m_onlineDbExists && readOnlineDbVersionsAndDropStale())
        chooseDb(IconDbType::Local);
    // A downloaded database was taken into use: its pictures go to a folder of their own.
    if (m_onlineDbExists)
        publishPictureFolder();
}

// Runs the download on the calling thread, bounded: a stalled transfer must not hold the request
// (and the render mutex) for ever.
void TalCServerIconDB::requestNewerDb()
{
    m_downloadRequested = true;
    qCDebug(lcIconLib) << "TalCServerIconDB::getIconPngPath"
                       << "updateIconDb->downloadOnlineDb()";
    m_updateIconDb->downloadOnlineDb(m_requestDownloadLimitMs);
}

void TalCServerIconDB::replaceOnlineDb()
{
    if (!m_updateIconDb || m_updateIconDb->downloadState() != DownloadState::Finished)
        return;
    deleteWorker();
    if (m_handOver.hasStagedFile() && !installStagedDb() && !m_db.isOpen())
        chooseDb(IconDbType::Local);
    m_handOver.clearStaging();
}

// Installs the staged file over the downloaded database when the hand-over accepts it, and then
// leaves m_db closed. A rejected file leaves the files as they were (m_db may be closed); a failed
// installation leaves the old file in place and m_db closed.
bool TalCServerIconDB::installStagedDb()
{
    const OnlineDbHandOver::Verdict verdict = m_handOver.judge(inUseVersions());
    if (verdict == OnlineDbHandOver::Verdict::Older)
        m_handOver.rememberOffer(false);
    if (verdict != OnlineDbHandOver::Verdict::Accepted)
        return false;
    m_db.close();
    if (!m_handOver.install())
        return false;
    m_handOver.rememberOffer(true);
    return true;
}

void TalCServerIconDB::deleteUpdatIconDb()
{
    // A request that holds the lock may be running this very slot from its download's event loop;
    // it destroys the worker itself once it is done with it.
    if (!tryLockWorker()) {
        m_workerDeletePending = true;
        return;
    }
    m_workerDeletePending = false;
    deleteWorker();
    m_workerLock.unlock();
}

void TalCServerIconDB::deletePendingWorker()
{
    if (m_workerDeletePending.exchange(false))
        deleteWorker();
}

void TalCServerIconDB::deleteWorker()
{
    qCDebug(lcIconLib) << "TalCServerIconDB::deleteUpdatIconDb";
    if (m_updateIconDb)
        disconnectWorker();
    if (m_updateThread) {
        m_updateThread->quit();
        m_updateThread->wait();
        delete m_updateThread;
        m_updateThread = nullptr;
    }
    if (m_updateIconDb) {
        m_updateIconDb->getOnlineDbVersion(&m_onlineDbVersion, &m_onlineDbStyleVersion);
        m_handOver.release();
        delete m_updateIconDb;
        m_updateIconDb = nullptr;
    }
}

void TalCServerIconDB::downloadDbFinished()
{
    emit downloadNewDbFinished();
}

TalCServerIconDB::~TalCServerIconDB()
{
    qCDebug(lcIconLib) << "TalCServerIconDB::~TalCServerIconDB";
    const std::lock_guard<std::mutex> workerLocker(m_workerLock);
    const bool downloadEnded = !m_updateIconDb || m_updateIconDb->downloadState() == DownloadState::Finished;
    if (m_handOver.stagingPrepared() && downloadEnded && m_handOver.hasStagedFile())
        installStagedDb();
    if (m_handOver.stagingPrepared())
        m_handOver.rememberSettledCheck();
    // The worker first: an abandoned download removes its partial file only as it ends, and the
    // staging folder can go only once it is empty.
    deleteWorker();
    m_handOver.clearStaging();
    releaseConnection();
}

// The connection's name is this instance's own, so no other instance can be using it.
void TalCServerIconDB::releaseConnection()
{
    delete m_query;
    m_query = nullptr;
    m_iconNameQuery.reset();
    m_iconImageQuery.reset();
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}
