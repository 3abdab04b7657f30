// SPDX-License-Identifier: MIT
#include "SqliteConnection.h"

#include <QAtomicInt>
#include <QSqlError>

namespace {
// Registers a Qt connection for one database file, opens it on request and unregisters it on
// destruction. A process-wide counter supplies the names, so none repeats.
QString uniqueName()
{
    static QAtomicInt counter;
    return QStringLiteral("SqliteConnection_%1").arg(counter.fetchAndAddRelaxed(1));
}
}

SqliteConnection::SqliteConnection(const QString &path, Mode mode)
    : m_name(uniqueName()),
      m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name))
{
    if (mode == ReadOnly)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    m_db.setDatabaseName(path);
}

SqliteConnection::~SqliteConnection()
{
    m_db.close();
    // removeDatabase() expects no QSqlDatabase to refer to the name, so the member lets go first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool SqliteConnection::open(QString *error)
{
    if (m_db.open())
        return true;
    *error = m_db.lastError().text();
    return false;
}
