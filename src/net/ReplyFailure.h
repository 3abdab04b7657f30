// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

// Words for why a network exchange failed, for the library's warnings: the network layer's text,
// what a refused redirection means, and the certificate errors by name.
class ReplyFailure
{
public:
    static QString describe(QNetworkReply::NetworkError error, const QString &errorString,
                            const QList<QSslError> &sslErrors);
    // Why a finished reply's body of received bytes is not whole, or empty when it is. Qt can finish
    // a reply without an error when the server closes the connection before the length it announced.
    static QString shortBody(const QNetworkReply &reply, qint64 received);
    // Why a reply was ended after receiving nothing for limitMs: "no data received for 60 s", in
    // milliseconds when the limit is no whole number of seconds.
    static QString stalled(int limitMs);
};
