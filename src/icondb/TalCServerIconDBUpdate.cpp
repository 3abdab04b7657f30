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
    startWorker();
}

// Runs with m_workerLock held.
void TalCServerIconDB::startWorker()
{
    m_updateThread = new QThread;
    m_updateIconDb = new UpdateIconDb(m_handOver.stagingPath(), m_updateUrl, m_updateHostType);
    m_updateIconDb->setTargetFile(m_handOver.stagingFile());
    m_updateIconDb->setTransferGate(&m_handOver);
    m_updateIconDb->setInstalledVersions(inUseVersions());
    // Another instance or process may have installed a database since this one started.
    m_updateIconDb->setRecord(m_handOver.loadRecord(m_onlineDbExists || QFile::exists(m_handOver.installedPath())));
    m_updateIconDb->moveToThread(m_updateThread);
    m_handOver.follow(m_updateIconDb, inUseVersions());
    connectWorker();
    m_lastCheck.start();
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
    // A database that this or another instance or process installed is taken into use, also while
    // a downloaded database is in use.
    replaceOnlineDb();
    recheckIfDue();
    const IconDbVersions inUse = inUseVersions();
    if (m_onlineDbVersion == 0 && m_updateIconDb)
        m_updateIconDb->getOnlineDbVersion(&m_onlineDbVersion, &m_onlineDbStyleVersion);
    const IconDbVersions announced{m_onlineDbVersion, m_onlineDbStyleVersion};
    if (m_onlineDbVersion == 0)
        m_defaultIconPending = true;
    // Only an offer the check accepted and has not settled is asked for: a settled or refused one
    // would only fail to start, at every request.
    else if (!m_downloadRequested && announced.isNewerThan(inUse) && m_updateIconDb
             && m_updateIconDb->hasPendingOffer())
        requestNewerDb();
    deletePendingWorker();
    t_workerLockHolder = previousHolder;
}

// A host that stays open for days asks the feed again once the interval has passed, with a worker
// of its own for each check; a check still running (with its download) is waited for.
void TalCServerIconDB::recheckIfDue()
{
    if (!m_lastCheck.isValid() || m_lastCheck.elapsed() < m_recheckMs || !m_handOver.updateEnabled())
        return;
    if (m_updateIconDb && !m_updateIconDb->isCheckDone())
        return;
    qCDebug(lcIconLib) << "TalCServerIconDB::checkDefaultIconUpdate"
                       << "checking the feed again";
    deleteWorker();
    m_handOver.clearStaging();
    m_downloadRequested = false;
    m_defaultIconPending = false;
    m_onlineDbVersion = 0;
    m_onlineDbStyleVersion = 0;
    m_handOver.removeLeftovers();
    if (!m_handOver.prepareStaging())
        return;
    QMutexLocker locker(&m_mutex);
    startWorker();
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

// A download is installed as soon as its transfer has ended, by whichever instance or process ran
// it; the instance takes the newer database into use here, whether its worker still exists or not.
void TalCServerIconDB::replaceOnlineDb()
{
    // Windows replaces no file a handle holds open, this instance's own connection included.
    if (m_handOver.hasPendingInstall()) {
        m_db.close();
        m_handOver.installPending();
        chooseDb(chooseDbType());
    }
    if (!m_handOver.installedChanged() || !QFile::exists(m_handOver.installedPath()))
        return;
    if (!IconDbVersions::readFile(m_handOver.installedPath()).isNewerThan(inUseVersions()))
        return;
    m_onlineDbExists = true;
    if (readOnlineDbVersionsAndDropStale())
        chooseDb(IconDbType::Local);
    // Its pictures go to a folder of their own.
    publishPictureFolder();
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
        m_handOver.rememberSettledCheck();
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
    // The worker first: an abandoned download removes its partial file only as it ends, and the
    // staging folder can go only once it is empty. With the connection closed, a download that
    // could not replace the file it held is installed now.
    deleteWorker();
    releaseConnection();
    m_handOver.installPending();
    m_handOver.moveNextIntoPlace();
    m_handOver.clearStaging();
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
