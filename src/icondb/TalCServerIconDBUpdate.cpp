#include "TalCServerIconDB.h"

#include "DownloadState.h"
#include "FileSha256.h"
#include "IconDbType.h"
#include "IconDbValidator.h"
#include "IconLibLog.h"
#include "OnlineDbInstaller.h"
#include "UpdateIconDb.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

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
        qCDebug(lcIconLib) << "TalCServerIconDB::checkNewDbUpdate" << "return";
        return;
    }
    if (!m_updateEnabled)
        return;
    if (!m_staging.prepare()) {
        qCWarning(lcIconLib).noquote() << "online update disabled: cannot make the staging folder"
                                       << m_staging.path();
        m_updateEnabled = false;
        return;
    }
    QMutexLocker locker(&m_mutex);
    const std::lock_guard<std::mutex> workerLocker(m_workerLock);
    m_updateThread = new QThread;
    m_updateIconDb = new UpdateIconDb(m_downloadOnlineTmpDbPath, m_updateUrl, m_updateHostType);
    // A downloaded file that is gone (dropped as stale) has no numbers.
    m_updateIconDb->setInstalledVersions(
        std::max(m_localDbVersion, m_onlineDbExists ? m_localOnlineDbVersion : 0),
        std::max(m_localDbStyleVersion, m_onlineDbExists ? m_localOnlineDbStyleVersion : 0));
    m_updateIconDb->moveToThread(m_updateThread);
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
        {m_updateIconDb, SIGNAL(getOnlineDbVersionSignal(int, int)), instance, SLOT(getOnlineDbVersionSlot(int, int))},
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
    const int localMax = std::max(m_localDbVersion, m_localOnlineDbVersion);
    if (!m_onlineDbExists)
        takeOverFinishedDownload();
    if (m_onlineDbVersion == 0 && m_updateIconDb)
        m_updateIconDb->getOnlineDbVersion(&m_onlineDbVersion, &m_onlineDbStyleVersion);
    if (m_onlineDbVersion == 0)
        m_defaultIconPending = true;
    else if (m_onlineDbVersion > localMax && m_updateIconDb)
        requestNewerDb("TalCServerIconDB::getIconPngPath");
    deletePendingWorker();
    t_workerLockHolder = previousHolder;
}

void TalCServerIconDB::takeOverFinishedDownload()
{
    replaceOnlineDb();
    m_onlineDbExists = QFile::exists(m_onlineDbPath);
    if (m_onlineDbExists && readOnlineDbVersionsAndDropStale())
        chooseDb(Local);
}

// Runs the download on the calling thread, bounded: a stalled transfer must not hold the request
// (and the render mutex) for ever.
void TalCServerIconDB::requestNewerDb(const char *caller)
{
    m_downloadRequested = true;
    qCDebug(lcIconLib) << caller << "updateIconDb->downloadOnlineDb()";
    m_updateIconDb->downloadOnlineDb(m_requestDownloadLimitMs);
}

void TalCServerIconDB::replaceOnlineDb()
{
    if (!m_updateIconDb || m_updateIconDb->downloadState() != Finished)
        return;
    deleteWorker();
    const bool staged = QFile::exists(stagedDbPath());
    if (staged && !installStagedDb("TalCServerIconDB::replaceOnlineDb") && !m_db.isOpen())
        chooseDb(Local);
    removeStagingFolder();
}

// Installs the staged file over the downloaded database when it is a usable icon database, has the
// digest the feed gave (if any) and is not older than the database it replaces, and then leaves m_db
// closed. A rejected file leaves the files as they were (m_db may be closed); a failed installation
// leaves the old file in place and m_db closed.
bool TalCServerIconDB::installStagedDb(const char *caller)
{
    const QString staged = stagedDbPath();
    QString reason;
    if (!IconDbValidator::isIconDatabase(staged, &reason) || !FileSha256::matches(staged, stagedSha256(), &reason)
        || isOlderThanOnlineDb(staged, &reason)) {
        qCWarning(lcIconLib).noquote() << caller << "staged database rejected:" << reason;
        return false;
    }
    m_db.close();
    if (!OnlineDbInstaller::install(staged, m_onlineDbPath, &reason)) {
        qCWarning(lcIconLib).noquote() << caller << "staged database not installed:" << reason;
        return false;
    }
    return true;
}

// Older in either number than the downloaded database in play; reading the staged file's numbers
// leaves m_db closed.
bool TalCServerIconDB::isOlderThanOnlineDb(const QString &staged, QString *reason)
{
    if (!m_onlineDbExists)
        return false;
    openDb(staged);
    const int version = queryDbVersion();
    const int styleVersion = queryStyleVersion();
    m_db.close();
    if (version >= m_localOnlineDbVersion && styleVersion >= m_localOnlineDbStyleVersion)
        return false;
    *reason = QStringLiteral("version %1 style %2 is older than the installed version %3 style %4")
                  .arg(version)
                  .arg(styleVersion)
                  .arg(m_localOnlineDbVersion)
                  .arg(m_localOnlineDbStyleVersion);
    return true;
}

// The file the worker's download actually produced, whatever name the address gave it.
QString TalCServerIconDB::stagedDbPath() const
{
    return m_updateIconDb ? m_updateIconDb->downloadedFilePath() : m_stagedDbPath;
}

QByteArray TalCServerIconDB::stagedSha256() const
{
    return m_updateIconDb ? m_updateIconDb->offeredSha256() : m_stagedSha256;
}

void TalCServerIconDB::removeStagingFolder()
{
    m_staging.clear(stagedDbPath());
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
        m_stagedDbPath = m_updateIconDb->downloadedFilePath();
        m_stagedSha256 = m_updateIconDb->offeredSha256();
        delete m_updateIconDb;
        m_updateIconDb = nullptr;
    }
}

void TalCServerIconDB::downloadDbFinished()
{
    emit downloadNewDbFinished();
}

void TalCServerIconDB::getOnlineDbVersionSlot(int dbVersion, int dbStyleVersion)
{
    qCDebug(lcIconLib) << "TalCServerIconDB::getOnlineDbVersionSlot" << "dbVersion:" << dbVersion << "dbStyleVersion"
             << dbStyleVersion;
    // Skipped while a request uses the worker, for the same reason as in deleteUpdatIconDb().
    if (!tryLockWorker())
        return;
    m_onlineDbVersion = dbVersion;
    m_onlineDbStyleVersion = dbStyleVersion;
    const bool newerStyle = dbStyleVersion > std::max(m_localDbStyleVersion, m_localOnlineDbStyleVersion);
    const bool newerDb = dbVersion > std::max(m_localDbVersion, m_localOnlineDbVersion) && m_defaultIconPending;
    if ((newerStyle || newerDb) && m_updateIconDb)
        requestNewerDb("TalCServerIconDB::getOnlineDbVersionSlot");
    m_workerLock.unlock();
}

TalCServerIconDB::~TalCServerIconDB()
{
    qCDebug(lcIconLib) << "TalCServerIconDB::~TalCServerIconDB";
    const std::lock_guard<std::mutex> workerLocker(m_workerLock);
    const bool downloadEnded = !m_updateIconDb || m_updateIconDb->downloadState() == Finished;
    if (m_staging.isPrepared() && downloadEnded && QFile::exists(stagedDbPath()))
        installStagedDb("TalCServerIconDB::~TalCServerIconDB");
    // The worker first: an abandoned download removes its partial file only as it ends, and the
    // staging folder can go only once it is empty.
    deleteWorker();
    removeStagingFolder();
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
