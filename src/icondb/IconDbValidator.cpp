// SPDX-License-Identifier: MIT
#include "IconDbValidator.h"

#include "IconDbNames.h"
#include "SqliteConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool check(QSqlDatabase &db, QString *reason)
{
    QSqlQuery query(db);
    // SQLite can open a file without reading its content, so a file of another kind may be noticed
    // only when this first statement runs.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()) {
        *reason = QStringLiteral("not an SQLite database: ") + query.lastError().text();
        return false;
    }
    const QString verdict = query.value(0).toString();
    // A sound database yields the single row "ok"; otherwise the rows describe problems, and the
    // first one becomes the reason.
    if (verdict != QLatin1String("ok")) {
        *reason = QStringLiteral("integrity check failed: ") + verdict;
        return false;
    }
    // Table names are unique in a database, so each of the two names adds at most 1: a count of 1
    // means that one table is missing.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('%1', '%2')")
                            .arg(IconDbNames::kModelIconTable, IconDbNames::kIconImageTable))
        || !query.next() || query.value(0).toInt() != 2) {
        *reason = QStringLiteral("icon tables missing");
        return false;
    }
    return true;
}

}

bool IconDbValidator::isIconDatabase(const QString &path, QString *reason)
{
    SqliteConnection connection(path, SqliteConnection::ReadOnly);
    QString error;
    if (!connection.open(&error)) {
        *reason = QStringLiteral("cannot open: ") + error;
        return false;
    }
    // The query is local to check(), so it is gone before the connection is destroyed.
    return check(connection.db(), reason);
}
