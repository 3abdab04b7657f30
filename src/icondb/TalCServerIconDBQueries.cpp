// SPDX-License-Identifier: MIT
#include "TalCServerIconDB.h"

#include "IconDbNames.h"
#include "IconLibLog.h"
#include "SqliteConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char *const kDefaultModel = "default";
}

void TalCServerIconDB::openDb(const QString &path)
{
    if (m_db.isOpen())
        m_db.close();
    // The library never writes to an icon database; a read-only connection also works in
    // application folders the user cannot write to.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    m_db.setDatabaseName(path);
    m_db.open();
    delete m_query;
    // Every use of the query asks whether the file is open. Without a driver the connection is
    // invalid, and Qt would make the query on the process's default connection, which may be the
    // host's own (opening it).
    m_query = m_db.isOpen() ? new QSqlQuery(m_db) : nullptr;
    m_iconNameQuery.reset();
    m_iconImageQuery.reset();
}

// The two lookups of every cache miss are prepared once per opened file: preparing costs more than
// running them. Null when the statement cannot be prepared. Kept only once prepared: a preparation
// that failed part-way (no memory left) would otherwise fail every later lookup of the instance.
QSqlQuery *TalCServerIconDB::preparedQuery(std::unique_ptr<QSqlQuery> &query, const QString &sql)
{
    if (!query) {
        auto prepared = std::make_unique<QSqlQuery>(m_db);
        if (!prepared->prepare(sql))
            return nullptr;
        query = std::move(prepared);
    }
    return query.get();
}

// Tried once per file at start: a file that opens but is no readable icon database (not SQLite,
// damaged, icon tables missing) would otherwise only show as failed lookups.
void TalCServerIconDB::warnIfUnreadable(const QString &path)
{
    QString error;
    if (!m_db.isOpen())
        error = SqliteConnection::openError(m_db);
    else if (!m_query->exec(QStringLiteral("SELECT 1 FROM %1, %2 LIMIT 1")
                                    .arg(IconDbNames::kModelIconTable, IconDbNames::kIconImageTable)))
        error = m_query->lastError().text();
    else
        return;
    qCWarning(lcIconLib).noquote() << "icon database" << path << "cannot be read:" << error;
}

int TalCServerIconDB::queryDbVersion()
{
    if (!m_db.isOpen())
        return 0;
    m_query->prepare(QStringLiteral("PRAGMA %1").arg(QStringLiteral("user_version")));
    m_query->exec();
    if (!m_query->first()) {
        qCDebug(lcIconLib) << "TalCServerIconDB::queryDbVersion"
                           << "[NoResult]\n";
        return 0;
    }
    const QVariant value = m_query->value(0);
    if (!value.canConvert<QString>()) {
        qCDebug(lcIconLib) << "TalCServerIconDB::queryDbVersion"
                           << "[UnknownDataType]";
        return 0;
    }
    return value.toString().toInt(nullptr, 10);
}

int TalCServerIconDB::queryStyleVersion()
{
    if (!m_db.isOpen()
        || !m_query->exec(
                QStringLiteral("SELECT Value FROM %1 WHERE Style = \"version\"").arg(IconDbNames::kIconStyleTable))) {
        return 0;
    }
    m_query->first();
    return m_query->value(0).toInt();
}

QString TalCServerIconDB::queryStyleColor()
{
    bool executed = false;
    const QString value = styleColourRow(&executed);
    if (executed)
        qCDebug(lcIconLib).noquote() << "query color:" << value;
    return value;
}

// The colour row of the instance's style, without a log line; *executed false for a style without
// one or a failed statement.
QString TalCServerIconDB::styleColourRow(bool *executed)
{
    *executed = false;
    if (!m_db.isOpen())
        return QString();
    QString key;
    if (m_iconStyle == IconStyle::Dark)
        key = QStringLiteral("dark");
    else if (m_iconStyle == IconStyle::Light)
        key = QStringLiteral("light");
    else
        return QString();

    if (!m_query->exec(
                QStringLiteral("SELECT Value FROM %1 WHERE Style = \"%2\"").arg(IconDbNames::kIconStyleTable, key)))
        return QString();
    *executed = true;
    m_query->first();
    return m_query->value(0).toString();
}

IconRecord TalCServerIconDB::queryIcon(const QString &model)
{
    if (!m_db.isOpen())
        return {};
    if (model.isEmpty())
        return {QString(), QByteArray(), true};
    bool executed = false;
    const QString iconName = queryIconName(model.toLower(), &executed);
    if (!executed)
        return {};
    if (iconName.isNull())
        return queryDefaultIcon();
    bool found = false;
    const QByteArray image = queryIconImage(iconName, &executed, &found);
    if (!executed)
        return {};
    if (!found)
        return queryDefaultIcon();
    return {iconName, image, true};
}

IconRecord TalCServerIconDB::queryDefaultIcon()
{
    bool executed = false;
    QString iconName = queryIconName(QString::fromLatin1(kDefaultModel), &executed);
    if (!executed)
        return {};
    if (iconName.isNull())
        iconName = QLatin1String("");
    bool found = false;
    const QByteArray image = queryIconImage(iconName, &executed, &found);
    if (!executed)
        return {};
    return {iconName, image, true};
}

// Returns a null string when the model has no row; *executed tells a failed statement apart.
QString TalCServerIconDB::queryIconName(const QString &modelName, bool *executed)
{
    QSqlQuery *query = preparedQuery(
            m_iconNameQuery,
            QStringLiteral("SELECT IconName FROM %1 WHERE ModelName = ?").arg(IconDbNames::kModelIconTable));
    *executed = query != nullptr;
    if (!query)
        return QString();
    query->bindValue(0, modelName);
    *executed = query->exec();
    QString name;
    if (*executed && query->first())
        name = query->value(0).toString().isNull() ? QLatin1String("") : query->value(0).toString();
    query->finish();
    return name;
}

// *executed tells a failed statement apart from an icon that has no row (*found false).
QByteArray TalCServerIconDB::queryIconImage(const QString &iconName, bool *executed, bool *found)
{
    QSqlQuery *query = preparedQuery(
            m_iconImageQuery,
            QStringLiteral("SELECT IconImage FROM %1 WHERE IconName = ?").arg(IconDbNames::kIconImageTable));
    *executed = query != nullptr;
    *found = false;
    if (!query)
        return QByteArray();
    query->bindValue(0, iconName);
    *executed = query->exec();
    *found = *executed && query->first();
    const QByteArray image = *found ? query->value(0).toByteArray() : QByteArray();
    query->finish();
    return image;
}
