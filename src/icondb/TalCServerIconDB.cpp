#include "TalCServerIconDB.h"

#include "IconDbType.h"

#include <QDebug>
#include <QDir>
#include <QFile>

namespace {
const char *const kConnectionName = "ServerIconDB_Connection";
}

TalCServerIconDB::TalCServerIconDB(const QString &appDir, const QString &downloadDir, int iconStyle,
                                   const QString &updateUrl, int updateHostType)
    : m_iconStyle(iconStyle),
      m_updateUrl(updateUrl),
      m_updateHostType(updateHostType),
      m_downloadOnlineDbPath(downloadDir)
{
    m_downloadOnlineTmpDbPath = downloadDir + QDir::toNativeSeparators(QStringLiteral("/tmp/"));
    m_localDbPath = appDir + QDir::toNativeSeparators(QStringLiteral("/deviceicon.db"));
    m_onlineDbPath = downloadDir + QDir::toNativeSeparators(QStringLiteral("/deviceicon_dl.db"));
    logPaths();

    m_onlineDbExists = QFile::exists(m_onlineDbPath);
    m_localDbExists = QFile::exists(m_localDbPath);
    qDebug() << (m_localDbExists ? "Local DB exist!" : "Local DB not exist!");

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(kConnectionName));

    readLocalDbVersions();
    readOnlineDbVersions();

    if (!m_localDbExists && !m_onlineDbExists) {
        qDebug() << "ALL DB NOT EXIST!!";
        return;
    }
    const int type = chooseDbType();
    qDebug() << "choseDbType:" << type;
    chooseDb(type);
    checkNewDbUpdate();
}

void TalCServerIconDB::logPaths() const
{
    qDebug().noquote() << "m_downloadOnlineDbPath:" << m_downloadOnlineDbPath;
    qDebug().noquote() << "m_downloadOnlineTmpDbPath:" << m_downloadOnlineTmpDbPath;
    qDebug().noquote() << "localDbPath:" << m_localDbPath;
    qDebug().noquote() << "onlineDbPath:" << m_onlineDbPath;
}

void TalCServerIconDB::readLocalDbVersions()
{
    if (!m_localDbExists) {
        qDebug() << "Build-in DB not exist!";
        return;
    }
    openDb(m_localDbPath);
    m_localDbVersion = queryDbVersion();
    m_localDbStyleVersion = queryStyleVersion();
    m_styleColor = queryStyleColor();
    qDebug() << "localDbVersion:" << m_localDbVersion;
    qDebug() << "localDbStyleVersion:" << m_localDbStyleVersion;
}

void TalCServerIconDB::readOnlineDbVersions()
{
    if (!m_onlineDbExists) {
        qDebug() << "Online DB not exist!";
        return;
    }
    qDebug() << "Online DB exist!";
    openDb(m_onlineDbPath);
    m_localOnlineDbVersion = queryDbVersion();
    m_localOnlineDbStyleVersion = queryStyleVersion();
    m_styleColor = queryStyleColor();
    qDebug() << "localOnlineDbVersion:" << m_localOnlineDbVersion;
    qDebug() << "localOnlineDbStyleVersion:" << m_localOnlineDbStyleVersion;
    deleteStaleOnlineDb();
}

// A downloaded file older than the shipped one in either number is dropped; the style version of the
// dropped file is kept on purpose.
void TalCServerIconDB::deleteStaleOnlineDb()
{
    if (m_localDbVersion <= m_localOnlineDbVersion && m_localDbStyleVersion <= m_localOnlineDbStyleVersion)
        return;
    m_db.close();
    if (!QFile::remove(m_onlineDbPath))
        return;
    qDebug() << "Delete Local Online DB!";
    m_onlineDbExists = false;
    m_localOnlineDbVersion = 0;
}

int TalCServerIconDB::chooseDbType() const
{
    if (!m_onlineDbExists)
        return Local;
    const bool onlineIsNewer = m_localOnlineDbVersion > m_localDbVersion
            || m_localOnlineDbStyleVersion > m_localDbStyleVersion;
    return onlineIsNewer ? Online : Local;
}

void TalCServerIconDB::chooseDb(int type)
{
    switch (type) {
    case Local:
        if (m_localDbExists)
            openDb(m_localDbPath);
        break;
    case Online:
        if (m_onlineDbExists)
            openDb(m_onlineDbPath);
        else if (m_db.isOpen())
            m_db.close();
        break;
    default:
        qDebug() << "TalCServerIconDB::chooseDb" << "Unknown DB type!";
        break;
    }
}
