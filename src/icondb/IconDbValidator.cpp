#include "IconDbValidator.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("IconDbValidator_%1").arg(counter.fetchAndAddRelaxed(1));
}

bool check(QSqlDatabase &db, QString *reason)
{
    if (!db.open()) {
        *reason = QStringLiteral("cannot open: ") + db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()) {
        *reason = QStringLiteral("not an SQLite database: ") + query.lastError().text();
        return false;
    }
    const QString verdict = query.value(0).toString();
    if (verdict != QLatin1String("ok")) {
        *reason = QStringLiteral("integrity check failed: ") + verdict;
        return false;
    }
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                   "AND name IN ('ModelIconTable', 'IconImageTable')"))
        || !query.next() || query.value(0).toInt() != 2) {
        *reason = QStringLiteral("icon tables missing");
        return false;
    }
    return true;
}

}

bool IconDbValidator::isIconDatabase(const QString &path, QString *reason)
{
    const QString connection = uniqueConnectionName();
    bool valid = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        valid = check(db, reason);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return valid;
}
