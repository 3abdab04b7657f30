// SPDX-License-Identifier: MIT
#include "IconDbWriter.h"

#include "IconDbNames.h"
#include "SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#ifdef Q_OS_WIN
#  include <windows.h>
#else
#  include <cstdio>
#endif

namespace {

// Builds a database in a side file and then renames it over the target. IconDbWriter::write()
// clears the side file and calls writeFile(), which opens a connection and lets this class create
// the tables, insert the rows and set the version in one transaction. Each step returns false on
// failure and stops those after it. The connection is closed when writeFile() returns, before the
// rename, which matters on Windows, where an open file usually cannot be moved.
class Writer
{
public:
    explicit Writer(QSqlDatabase db) : m_db(db), m_query(db) { }

    bool run(const QString &sql, const QVariantList &values = {})
    {
        if (!m_query.prepare(sql))
            return fail();
        // Values are bound by position, so their order must match the question marks in the
        // statement.
        for (const QVariant &value : values)
            m_query.addBindValue(value);
        return m_query.exec() || fail();
    }

    bool writeAll(const IconDbContent &content)
    {
        return m_db.transaction() && writeModels(content) && writeIcons(content) && writeStyles(content)
                && run(QStringLiteral("PRAGMA user_version = %1").arg(content.userVersion))
                && (m_db.commit() || fail());
    }

    QString error;

private:
    bool fail()
    {
        // A failed commit() is recorded on the database and not on the query, hence the second
        // place to look. The result is false every time, so callers can write "|| fail()".
        error = m_query.lastError().text();
        if (error.trimmed().isEmpty())
            error = m_db.lastError().text();
        return false;
    }

    // Creates one table, when wanted, and inserts the rows as two bound values each.
    template <typename Rows>
    bool writeTable(bool wanted, const QString &create, const QString &insert, const Rows &rows)
    {
        // A table that is not wanted counts as success, so the remaining tables are still written;
        // its rows are ignored.
        if (!wanted)
            return true;
        if (!run(create))
            return false;
        for (const auto &row : rows) {
            if (!run(insert, {QVariant(row.first), QVariant(row.second)}))
                return false;
        }
        return true;
    }

    bool writeModels(const IconDbContent &content)
    {
        // The primary key makes a repeated model name fail the insert, and with it the whole
        // write. SQLite compares case here, so "A" and "a" would both be accepted.
        return writeTable(
                content.withModelTable,
                QStringLiteral("CREATE TABLE %1 (ModelName TEXT PRIMARY KEY, IconName TEXT)")
                        .arg(IconDbNames::kModelIconTable),
                QStringLiteral("INSERT INTO %1 (ModelName, IconName) VALUES (?, ?)").arg(IconDbNames::kModelIconTable),
                content.models);
    }

    bool writeIcons(const IconDbContent &content)
    {
        return writeTable(
                content.withImageTable,
                QStringLiteral("CREATE TABLE %1 (IconName TEXT PRIMARY KEY, IconImage BLOB)")
                        .arg(IconDbNames::kIconImageTable),
                QStringLiteral("INSERT INTO %1 (IconName, IconImage) VALUES (?, ?)").arg(IconDbNames::kIconImageTable),
                content.icons);
    }

    bool writeStyles(const IconDbContent &content)
    {
        // Value has no declared type, so SQLite stores what is bound: a number stays a number and
        // a colour stays text.
        return writeTable(
                content.withStyleTable,
                QStringLiteral("CREATE TABLE %1 (Style TEXT PRIMARY KEY, Value)").arg(IconDbNames::kIconStyleTable),
                QStringLiteral("INSERT INTO %1 (Style, Value) VALUES (?, ?)").arg(IconDbNames::kIconStyleTable),
                content.styles);
    }

    QSqlDatabase m_db;
    // Reused for every statement; fail() relies on it still holding the error of the last one.
    QSqlQuery m_query;
};

// Puts source in the place of target in one step: an old target stays until the new file has
// its name (QFile::rename refuses to replace a file).
bool renameOver(const QString &source, const QString &target)
{
#ifdef Q_OS_WIN
    // Named variables keep the UTF-16 buffers alive during the call below.
    const QString from = QDir::toNativeSeparators(source);
    const QString to = QDir::toNativeSeparators(target);
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    // On POSIX systems rename() replaces an existing target atomically. It needs both names on one
    // file system, which the side file's place beside the target provides.
    return std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0;
#endif
}

bool writeFile(const QString &path, const IconDbContent &content, QString *error)
{
    SqliteConnection connection(path, SqliteConnection::ReadWrite);
    if (!connection.open(error))
        return false;
    Writer writer(connection.db());
    if (writer.writeAll(content))
        return true;
    *error = writer.error;
    return false;
}

}

bool IconDbWriter::write(const QString &path, const IconDbContent &content, QString *error)
{
    // The caller may pass a null error; the code below then writes to this string instead.
    QString ignored;
    QString &message = error ? *error : ignored;
    const QString partial = path + QStringLiteral(".partial");
    // A side file left by an interrupted run would already hold tables, and CREATE TABLE would
    // fail on them.
    QFile::remove(partial);
    if (!writeFile(partial, content, &message)) {
        QFile::remove(partial);
        return false;
    }
    if (!renameOver(partial, path)) {
        message = QStringLiteral("cannot move the database to %1").arg(path);
        QFile::remove(partial);
        return false;
    }
    return true;
}
