// SPDX-License-Identifier: MIT
#include "SqliteConnection.h"

#include <QAtomicInt>
#include <QSqlError>

namespace {
const char *const kDriver = "QSQLITE";

QString uniqueName()
{
    static QAtomicInt counter;
    // The atomic step alone keeps names distinct across threads: SqliteConnection_0, then
    // SqliteConnection_1.
    return QStringLiteral("SqliteConnection_%1").arg(counter.fetchAndAddRelaxed(1));
}
}

bool SqliteConnection::isDriverAvailable()
{
    return QSqlDatabase::isDriverAvailable(QLatin1String(kDriver));
}

QSqlDatabase SqliteConnection::addDatabase(const QString &name)
{
    return isDriverAvailable() ? QSqlDatabase::addDatabase(QLatin1String(kDriver), name) : QSqlDatabase();
}

QString SqliteConnection::openError(const QSqlDatabase &db)
{
    return db.isValid() ? db.lastError().text() : QStringLiteral("no SQLite driver");
}

// m_name must stay declared before m_db, whose initializer registers the connection under it.
SqliteConnection::SqliteConnection(const QString &path, Mode mode) : m_name(uniqueName()), m_db(addDatabase(m_name))
{
    // Options count only when set before open(); read-only also makes a missing file fail instead
    // of being created.
    if (mode == ReadOnly)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    m_db.setDatabaseName(path);
}

SqliteConnection::~SqliteConnection()
{
    m_db.close();
    // Drops the member's reference first; removeDatabase() warns that the connection is still in
    // use while a QSqlDatabase refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool SqliteConnection::open(QString *error)
{
    if (m_db.open())
        return true;
    *error = openError(m_db);
    return false;
}
