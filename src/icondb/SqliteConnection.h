// SPDX-License-Identifier: MIT
#pragma once

#include <QSqlDatabase>
#include <QString>

// A short-lived SQLite connection to one file under a name of its own, so that it never disturbs
// another connection of the process. Closed and unregistered on destruction: every QSqlQuery made on
// it must be gone by then.
class SqliteConnection
{
public:
    enum Mode
    {
        ReadOnly,
        ReadWrite
    };

    SqliteConnection(const QString &path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // False, with SQLite's reason in *error, when the file cannot be opened (also without the driver).
    bool open(QString *error);
    QSqlDatabase &db() { return m_db; }

    // True when Qt has its SQLite driver or finds it in the plug-in folders.
    static bool isDriverAvailable();
    // A connection of Qt's SQLite driver registered under name. Without the driver: an invalid one,
    // registered nowhere, that never opens; Qt would otherwise warn outside the library's category.
    static QSqlDatabase addDatabase(const QString &name);
    // Why db did not open; without the driver Qt's own text says "Driver not loaded" twice.
    static QString openError(const QSqlDatabase &db);

private:
    QString m_name;
    QSqlDatabase m_db;
};
