// SPDX-License-Identifier: MIT
#include "IconDbVersions.h"

#include "IconDbNames.h"
#include "SqliteConnection.h"

#include <QSqlQuery>
#include <QVariant>

#include <tuple>

bool IconDbVersions::isNewerThan(const IconDbVersions &other) const
{
    // The style version counts only when the versions are equal: 7/2 is newer than 7/1, but 8/0 is
    // newer than 7/9.
    return std::tie(version, styleVersion) > std::tie(other.version, other.styleVersion);
}

bool IconDbVersions::operator==(const IconDbVersions &other) const
{
    return version == other.version && styleVersion == other.styleVersion;
}

QString IconDbVersions::describe() const
{
    return QStringLiteral("version %1 style %2").arg(version).arg(styleVersion);
}

IconDbVersions IconDbVersions::newer(const IconDbVersions &a, const IconDbVersions &b)
{
    // Equal numbers give a.
    return b.isNewerThan(a) ? b : a;
}

IconDbVersions IconDbVersions::readFile(const QString &path)
{
    IconDbVersions versions;
    SqliteConnection connection(path, SqliteConnection::ReadOnly);
    QString error;
    if (!connection.open(&error))
        return versions;
    {
        // The block ends the query's life before that of the connection, which Qt wants free of
        // queries when it is removed.
        QSqlQuery query(connection.db());
        if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
            versions.version = query.value(0).toString().toInt(nullptr, 10);
        // Read independently of the first number: a file with user_version 7 and no style table
        // gives 7/0.
        if (query.exec(
                    QStringLiteral("SELECT Value FROM %1 WHERE Style = \"version\"").arg(IconDbNames::kIconStyleTable))
            && query.next())
            versions.styleVersion = query.value(0).toInt();
    }
    return versions;
}
