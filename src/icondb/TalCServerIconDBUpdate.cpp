#include "TalCServerIconDB.h"

#include "DownloadState.h"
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

void TalCServerIconDB::checkNewDbUpdate()
{
    if (m_updateIconDb) {
        qCDebug(lcIconLib) << "TalCServerIconDB::checkNewDbUpdate" << "return";
        return;
    }
    QMutexLocker locker(&m_mutex);
    QMutexLocker workerLocker(&m_workerLock);
    m_updateThread = new QThread;
    if (!QDir(m_downloadOnlineTmpDbPath).exists())
        QDir().mkdir(m_downloadOnlineTmpDbPath);
    m_updateIconDb = new UpdateIconDb(m_downloadOnlineTmpDbPath, m_updateUrl, m_updateHostType);
    m_updateIconDb->moveToThread(m_updateThread);
    connectWorker();
    m_updateThread->start(QThread::InheritPriority);
}

QVector<TalCServerIconDB::Wiring> TalCServerIconDB::workerWiring() const
{
    QObject *instance = const_cast<TalCServerIconDB *>(this);
    return {
        {m_updateThread, SIGNAL(started()), m_updateIconDb, SLOT(process())},
        {m_updateIconDb, SIGNAL(downloadFinishedSignal()), m_updateThread, SLOT(quit())},
        {m_updateIconDb, SIGNAL(downloadFinishedSignal()), instance, SLOT(downloadDbFinished())},
        {m_updateIconDb, SIGNAL(getOnlineDbVersionSignal(int, int)), instance, SLOT(getOnlineDbVersionSlot(int, int))},
        {m_updateThread, SIGNAL(finished()), instance, SLOT(deleteUpdatIconDb())},
    };
}

void TalCServerIconDB::connectWorker()
{
    for (const Wiring &w : workerWiring())
        connect(w.sender, w.signal, w.receiver, w.slot);
}

void TalCServerIconDB::disconnectWorker()
{
    for (const Wiring &w : workerWiring())
        disconnect(w.sender, w.signal, w.receiver, w.slot);
}

void TalCServerIconDB::checkDefaultIconUpdate()
{
    QMutexLocker workerLocker(&m_workerLock);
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

// Installs the staged file over the downloaded database when it is a usable icon database, and
// then leaves m_db closed. A rejected file leaves everything as it was; a failed installation
// leaves the old file in place and m_db closed.
bool TalCServerIconDB::installStagedDb(const char *caller)
{
    QString reason;
    if (!IconDbValidator::isIconDatabase(stagedDbPath(), &reason)) {
        qCDebug(lcIconLib) << caller << "staged database rejected:" << reason;
        return false;
    }
    m_db.close();
    if (!OnlineDbInstaller::install(stagedDbPath(), m_onlineDbPath, &reason)) {
        qCDebug(lcIconLib) << caller << "staged database not installed:" << reason;
        return false;
    }
    return true;
}

QString TalCServerIconDB::stagedDbPath() const
{
    return m_downloadOnlineTmpDbPath + QDir::toNativeSeparators(QStringLiteral("/deviceicon_dl.db"));
}

void TalCServerIconDB::removeStagingFolder()
{
    QDir staging(m_downloadOnlineTmpDbPath);
    if (staging.exists())
        staging.removeRecursively();
}

void TalCServerIconDB::removeSvgFiles()
{
    if (m_downloadOnlineDbPath.isEmpty())
        return;
    QDir folder(m_downloadOnlineDbPath);
    const QStringList files = folder.entryList({QStringLiteral("*.svg")}, QDir::Files);
    for (const QString &file : files)
        folder.remove(file);
}

void TalCServerIconDB::deleteUpdatIconDb()
{
    // A request that holds the lock may be running this very slot from its download's event loop;
    // it destroys the worker itself once it is done with it.
    if (!m_workerLock.tryLock()) {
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
    if (!m_workerLock.tryLock())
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
    QMutexLocker workerLocker(&m_workerLock);
    const bool downloadEnded = !m_updateIconDb || m_updateIconDb->downloadState() == Finished;
    if (downloadEnded && QFile::exists(stagedDbPath()))
        installStagedDb("TalCServerIconDB::~TalCServerIconDB");
    // The worker goes first: an abandoned download keeps its file in the staging folder open until
    // then, and Windows deletes no open file.
    deleteWorker();
    removeStagingFolder();
    removeSvgFiles();
    releaseConnection();
}

// Unregisters the connection unless a newer instance has taken its name over.
void TalCServerIconDB::releaseConnection()
{
    delete m_query;
    m_query = nullptr;
    const QString name = m_db.connectionName();
    const bool stillOurs = QSqlDatabase::database(name, false).driver() == m_db.driver();
    m_db.close();
    m_db = QSqlDatabase();
    if (stillOurs && !name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}
