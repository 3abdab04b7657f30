// SPDX-License-Identifier: MIT
#include "IconDbSummary.h"

#include "IconDbNames.h"
#include "IconDbValidator.h"
#include "SqliteConnection.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Reads the figures for a database report through a read-only connection. read() turns away paths
// that are no file or no icon database before it opens anything, then readOpen() runs the queries.
// Only the version query can fail the read; the helpers answer a failed query with an empty value,
// which becomes 0, an empty string or an empty list. The summary is first written after the last
// possible failure, so a failed read leaves it as it was.
QVariant firstValue(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

QString styleValue(QSqlDatabase &db, const QString &key)
{
    QSqlQuery query(db);
    // The table name is put into the text because SQL cannot bind names; the key is bound as a
    // value.
    query.prepare(QStringLiteral("SELECT Value FROM %1 WHERE Style = ?").arg(IconDbNames::kIconStyleTable));
    query.addBindValue(key);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

QVector<QPair<QString, QString>> modelsWithoutImage(QSqlDatabase &db)
{
    QVector<QPair<QString, QString>> models;
    QSqlQuery query(db);
    // The left join keeps models whose icon has no row, with a NULL image, so one condition finds
    // absent rows, NULL images and zero-length ones.
    if (!query.exec(QStringLiteral("SELECT m.ModelName, m.IconName FROM %1 m "
                                   "LEFT JOIN %2 i ON i.IconName = m.IconName "
                                   "WHERE i.IconImage IS NULL OR length(i.IconImage) = 0 "
                                   "ORDER BY m.ModelName")
                            .arg(IconDbNames::kModelIconTable, IconDbNames::kIconImageTable)))
        return models;
    while (query.next())
        models.append({query.value(0).toString(), query.value(1).toString()});
    return models;
}

bool readOpen(QSqlDatabase &db, IconDbSummary *summary, QString *error)
{
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA user_version")) || !pragma.next()) {
        *error = QStringLiteral("not an icon database: %1").arg(pragma.lastError().text());
        return false;
    }
    summary->version = pragma.value(0).toInt();
    // A missing style row or table gives an empty string, which toInt() reads as 0.
    summary->styleVersion = styleValue(db, QStringLiteral("version")).toInt();
    summary->dark = styleValue(db, QStringLiteral("dark"));
    summary->light = styleValue(db, QStringLiteral("light"));
    summary->models =
            firstValue(db, QStringLiteral("SELECT count(*) FROM %1").arg(IconDbNames::kModelIconTable)).toInt();
    summary->icons =
            firstValue(db, QStringLiteral("SELECT count(*) FROM %1").arg(IconDbNames::kIconImageTable)).toInt();
    summary->modelsWithoutImage = modelsWithoutImage(db);
    return true;
}

}

bool IconDbSummary::read(const QString &path, IconDbSummary *summary, QString *error)
{
    // isFile() also turns away folders.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    QString reason;
    if (!IconDbValidator::isIconDatabase(path, &reason)) {
        *error = QStringLiteral("not an icon database: %1: %2").arg(path, reason);
        return false;
    }
    SqliteConnection connection(path, SqliteConnection::ReadOnly);
    if (!connection.open(&reason)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, reason);
        return false;
    }
    // The queries live inside readOpen(), so they are gone before the connection is destroyed.
    return readOpen(connection.db(), summary, error);
}
