// SPDX-License-Identifier: MIT
#include "IconSetReader.h"

#include "IconDbNames.h"
#include "IconDbValidator.h"
#include "SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Fills an IconDbContent from either an icon database or a folder of SVG files. For a database,
// the file is validated, opened read-only and queried through a helper that returns name and value
// pairs, which are then converted to strings for models and to bytes for icons. For a folder, each
// matching file becomes one icon and its bytes are taken without any check. Both ways append to
// the content, so callers that want just one source pass an empty one.
bool readRows(QSqlDatabase &db, const QString &sql, QVector<QPair<QString, QVariant>> *rows, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        *error = query.lastError().text();
        return false;
    }
    while (query.next())
        rows->append({query.value(0).toString(), query.value(1)});
    return true;
}

}

bool IconSetReader::readDatabase(const QString &path, IconDbContent *content, QString *error)
{
    QString reason;
    // Tested first so that a missing path, or a folder, gets its own message instead of the
    // validator's.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    if (!IconDbValidator::isIconDatabase(path, &reason)) {
        *error = QStringLiteral("not an icon database: %1: %2").arg(path, reason);
        return false;
    }
    SqliteConnection connection(path, SqliteConnection::ReadOnly);
    QVector<QPair<QString, QVariant>> models;
    QVector<QPair<QString, QVariant>> icons;
    // The chain stops at the first step that fails, so reason holds that step's text. Rows go to
    // local lists first, which leaves content untouched unless both queries succeed.
    if (!connection.open(&reason)
        || !readRows(connection.db(),
                     QStringLiteral("SELECT ModelName, IconName FROM %1 ORDER BY ModelName")
                             .arg(IconDbNames::kModelIconTable),
                     &models, &reason)
        || !readRows(connection.db(),
                     QStringLiteral("SELECT IconName, IconImage FROM %1 ORDER BY IconName")
                             .arg(IconDbNames::kIconImageTable),
                     &icons, &reason)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, reason);
        return false;
    }
    for (const auto &model : models)
        content->models.append({model.first, model.second.toString()});
    for (const auto &icon : icons)
        content->icons.append({icon.first, icon.second.toByteArray()});
    return true;
}

bool IconSetReader::readFolder(const QString &path, IconDbContent *content, QString *error)
{
    const QDir folder(path);
    if (!folder.exists()) {
        *error = QStringLiteral("icon folder %1 does not exist").arg(path);
        return false;
    }
    // Tells users of the content that the empty model list comes from a source that has none.
    content->withModelTable = false;
    // QDir matches name filters without regard to case unless told otherwise, so "A.SVG" is read
    // too; subfolders are not entered.
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        QFile svg(file.filePath());
        // One unreadable file fails the whole read, with the icons before it already appended.
        if (!svg.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(file.filePath());
            return false;
        }
        // completeBaseName cuts only the last suffix: "a.b.svg" becomes icon "a.b", where baseName
        // would give "a".
        content->icons.append({file.completeBaseName(), svg.readAll()});
    }
    return true;
}
