// SPDX-License-Identifier: MIT
#include "ReplyFailure.h"

#include <QStringList>

namespace {
QString redirectCause(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("redirect refused, it leads to a less safe address");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("redirect refused, too many redirects in a row (or a redirect loop)");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("unsupported address (or a redirect to one refused)");
    default:
        return QString();
    }
}
}

QString ReplyFailure::describe(QNetworkReply::NetworkError error, const QString &errorString,
                               const QList<QSslError> &sslErrors)
{
    QStringList parts;
    const QString cause = redirectCause(error);
    if (!cause.isEmpty())
        parts << cause;
    parts << errorString;
    QStringList certificates;
    for (const QSslError &sslError : sslErrors)
        certificates << sslError.errorString();
    if (!certificates.isEmpty())
        parts << QStringLiteral("certificate errors: ") + certificates.join(QStringLiteral("; "));
    return parts.join(QStringLiteral(": "));
}
