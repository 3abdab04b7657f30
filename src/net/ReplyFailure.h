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
};
