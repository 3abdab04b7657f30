// SPDX-License-Identifier: MIT
#include "TalCServerIconDB.h"

#include "HostAppFolder.h"
#include "IconDbNames.h"
#include "IconDbType.h"
#include "IconLibLog.h"
#include "NativePath.h"
#include "SqliteConnection.h"
#include "UpdateIntervals.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {
// Starts an instance by finding the shipped and the downloaded database, reading the numbers of
// both and opening the one to use. A single connection, m_db, serves both files in turn, so each
// read replaces the file opened before and the chosen one is opened again at the end. The
// existence flags and version members carry the findings between the steps: a downloaded file
// older than the shipped one is dropped before the choice, and the update check comes last.
const char *const kConnectionName = "ServerIconDB_Connection";

// Each instance has a connection of its own, so instances alive at the same time never take over
// each other's: the first instance of the process uses the plain name, later ones add a number.
QString uniqueConnectionName()
{
    // The counter never goes down, so a destroyed instance's name is not reused: the first gets
    // ServerIconDB_Connection, the second ServerIconDB_Connection_1.
    static QAtomicInt counter;
    const int number = counter.fetchAndAddRelaxed(1);
    const QString name = QString::fromLatin1(kConnectionName);
    return number == 0 ? name : QStringLiteral("%1_%2").arg(name).arg(number);
}

// Qt looks for database drivers in the "sqldrivers" folder of every plug-in root; a root given twice
// (with and without a trailing separator) is one folder. A root that is itself a "sqldrivers" folder
// (the application folder's) holds drivers for its parent root, not in a "sqldrivers/sqldrivers".
QStringList driverFolders()
{
    QStringList folders;
    for (const QString &root : QCoreApplication::libraryPaths()) {
        const QString folder = QDir::cleanPath(root);
        folders << QDir::toNativeSeparators(
                folder.endsWith(QLatin1String("/sqldrivers")) ? folder : folder + QStringLiteral("/sqldrivers"));
    }
    folders.removeDuplicates();
    return folders;
}
}

TalCServerIconDB::TalCServerIconDB(const QString &appDir, const QString &downloadDir, IconStyle iconStyle,
                                   const QString &updateUrl, int updateHostType)
    : m_iconStyle(iconStyle),
      m_updateUrl(updateUrl),
      m_updateHostType(updateHostType),
      m_handOver(downloadDir),
      m_recheckMs(UpdateIntervals::recheckMs())
{
    const HostAppFolder appFolder(appDir);
    if (!appFolder.isUsable()) {
        qCWarning(lcIconLib).noquote() << appFolder.problem()
                                       << "- no plug-ins and no shipped database are taken from it";
    }
    m_localDbPath = appFolder.shippedDbPath();
    logPaths();
    m_handOver.removeLeftovers();

    m_onlineDbExists = QFile::exists(m_handOver.installedPath());
    m_localDbExists = QFile::exists(m_localDbPath);
    qCDebug(lcIconLib) << (m_localDbExists ? "Local DB exist!" : "Local DB not exist!");

    registerConnection();

    readLocalDbVersions();
    readOnlineDbVersions();

    if (!m_localDbExists && !m_onlineDbExists) {
        qCDebug(lcIconLib) << "ALL DB NOT EXIST!!";
        qCWarning(lcIconLib).noquote() << "no icon database file: neither"
                                       << (m_localDbPath.isEmpty() ? QStringLiteral("a shipped one") : m_localDbPath)
                                       << "nor"
                                       << (m_handOver.installedPath().isEmpty() ? QStringLiteral("a downloaded one")
                                                                                : m_handOver.installedPath())
                                       << "exists";
        return;
    }
    const IconDbType type = chooseDbType();
    qCDebug(lcIconLib) << "choseDbType:" << int(type);
    chooseDb(type);
    checkNewDbUpdate();
}

void TalCServerIconDB::registerConnection()
{
    if (!SqliteConnection::isDriverAvailable()) {
        qCWarning(lcIconLib).noquote() << "SQLite driver not found; no icon database can be opened. Folders searched:"
                                       << driverFolders().join(QStringLiteral(", "));
    }
    m_db = SqliteConnection::addDatabase(uniqueConnectionName());
}

void TalCServerIconDB::logPaths() const
{
    qCDebug(lcIconLib).noquote() << "m_downloadOnlineDbPath:" << m_handOver.downloadFolder();
    qCDebug(lcIconLib).noquote() << "m_downloadOnlineTmpDbPath:" << m_handOver.stagingPath();
    qCDebug(lcIconLib).noquote() << "localDbPath:" << m_localDbPath;
    qCDebug(lcIconLib).noquote() << "onlineDbPath:" << m_handOver.installedPath();
}

void TalCServerIconDB::readLocalDbVersions()
{
    // Without a shipped file both numbers stay 0, and comparisons with the downloaded file use 0
    // and 0.
    if (!m_localDbExists) {
        qCDebug(lcIconLib) << "Build-in DB not exist!";
        return;
    }
    openDb(m_localDbPath);
    warnIfUnreadable(m_localDbPath);
    readVersions(&m_localDbVersion, &m_localDbStyleVersion, "localDbVersion:", "localDbStyleVersion:");
}

void TalCServerIconDB::readOnlineDbVersions()
{
    if (!m_onlineDbExists) {
        qCDebug(lcIconLib) << "Online DB not exist!";
        return;
    }
    readOnlineDbVersionsAndDropStale();
}

// Opens the downloaded file and reads its numbers; returns true when it was older than the
// shipped file, which then is deleted (if the file system allows) and the connection closed.
bool TalCServerIconDB::readOnlineDbVersionsAndDropStale()
{
    qCDebug(lcIconLib) << "Online DB exist!";
    openDb(m_handOver.installedPath());
    warnIfUnreadable(m_handOver.installedPath());
    readVersions(&m_localOnlineDbVersion, &m_localOnlineDbStyleVersion,
                 "localOnlineDbVersion:", "localOnlineDbStyleVersion:");
    return deleteStaleOnlineDb();
}

// Queries whatever m_db has open, so the caller must open the file that the two targets belong to
// first.
void TalCServerIconDB::readVersions(int *version, int *styleVersion, const char *versionLabel,
                                    const char *styleVersionLabel)
{
    *version = queryDbVersion();
    *styleVersion = queryStyleVersion();
    m_styleColor = queryStyleColor();
    qCDebug(lcIconLib) << versionLabel << *version;
    qCDebug(lcIconLib) << styleVersionLabel << *styleVersion;
}

// A downloaded file older than the shipped one is dropped; the style version of the dropped file is
// kept on purpose.
bool TalCServerIconDB::deleteStaleOnlineDb()
{
    // A downloaded file with the same numbers as the shipped one is kept, as the shipped one is
    // not newer then.
    if (!localVersions().isNewerThan(onlineVersions()))
        return false;
    // Windows does not delete a file that is still open, so the connection lets go of it before
    // the removal.
    m_db.close();
    // If the removal fails, the flag and the numbers stay, yet chooseDbType() still picks the
    // shipped file because the downloaded one is not newer.
    if (QFile::remove(m_handOver.installedPath())) {
        qCDebug(lcIconLib) << "Delete Local Online DB!";
        m_onlineDbExists = false;
        m_localOnlineDbVersion = 0;
    }
    // Reports that the file was older, not that it is gone; m_db is closed in either case.
    return true;
}

IconDbVersions TalCServerIconDB::localVersions() const
{
    return {m_localDbVersion, m_localDbStyleVersion};
}

IconDbVersions TalCServerIconDB::onlineVersions() const
{
    return {m_localOnlineDbVersion, m_localOnlineDbStyleVersion};
}

IconDbVersions TalCServerIconDB::inUseVersions() const
{
    // The flag is needed because a dropped file leaves its style version behind: with a version of
    // 0 and a style version of 3, say, those remains must not enter the comparison.
    return m_onlineDbExists ? IconDbVersions::newer(localVersions(), onlineVersions()) : localVersions();
}

IconDbType TalCServerIconDB::chooseDbType() const
{
    if (!m_onlineDbExists)
        return IconDbType::Local;
    // Equal numbers fall to the shipped file.
    return onlineVersions().isNewerThan(localVersions()) ? IconDbType::Online : IconDbType::Local;
}

void TalCServerIconDB::chooseDb(IconDbType type)
{
    switch (type) {
    case IconDbType::Local:
        if (m_localDbExists)
            openDb(m_localDbPath);
        break;
    case IconDbType::Online:
        // With no downloaded file the connection is closed, so queries cannot go on reading a file
        // opened earlier.
        if (m_onlineDbExists)
            openDb(m_handOver.installedPath());
        else if (m_db.isOpen())
            m_db.close();
        break;
    default:
        qCDebug(lcIconLib) << "TalCServerIconDB::chooseDb"
                           << "Unknown DB type!";
        break;
    }
}
