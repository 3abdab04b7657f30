// SPDX-License-Identifier: MIT
#include "ReplyFailure.h"

#include <QNetworkRequest>
#include <QStringList>

namespace {
// Builds the warning texts for failed exchanges from Qt's error codes, a reply's headers and a
// time limit. describe() puts the redirect explanation, when the code has one, before Qt's own
// text and adds the certificate errors last. shortBody() compares the received bytes with the
// announced length and answers an empty string when nothing is missing or the length says nothing
// about the body. No state is kept between calls.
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

// Answers to HEAD, 204 and 304 announce a length but carry no body.
bool carriesBody(const QNetworkReply &reply)
{
    // A reply without a status attribute gives 0 here and so counts as carrying a body.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply.operation() != QNetworkAccessManager::HeadOperation && status != 204 && status != 304;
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

// Receiving more than announced also counts as whole: with 1000 bytes announced, 700 received
// gives a text, 1000 or 1200 an empty string.
QString ReplyFailure::shortBody(const QNetworkReply &reply, qint64 received)
{
    // Qt drops the announced length when it decompresses the body itself.
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    // A transfer coding, when there is one, marks the body's end instead of the length.
    if (!announced.isValid() || reply.hasRawHeader("Transfer-Encoding") || !carriesBody(reply)
        || received >= announced.toLongLong())
        return QString();
    return QStringLiteral("the answer ended after %1 of the %2 bytes it announced")
            .arg(received)
            .arg(announced.toLongLong());
}

QString ReplyFailure::stalled(int limitMs)
{
    // 60000 becomes "60 s", but 1500 stays "1500 ms", since the integer division would shorten it
    // to 1 s.
    if (limitMs % 1000 == 0)
        return QStringLiteral("no data received for %1 s").arg(limitMs / 1000);
    return QStringLiteral("no data received for %1 ms").arg(limitMs);
}
