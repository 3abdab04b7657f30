// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QString>

// The description of one HTTP request for CheckUpdateWorker::sendRequest. A record serves one
// request: sending it stores the resolved parameter encoding and, for UrlQuery with parameters, the
// URL with its query string back into it.
class HttpRequestOptions
{
public:
    enum ParamEncoding
    {
        Auto = 0,            // UrlQuery for "GET" and "HEAD", FormUrlEncoded for every other method
        UrlQuery = 1,        // parameters appended to the URL after "?"; no body
        FormUrlEncoded = 2,  // parameters form the body
        Multipart = 4        // not sent: sendRequest returns 0 with the reset results
    };

    explicit HttpRequestOptions(const QString &requestUrl, const QString &requestMethod = QStringLiteral("GET"),
                                bool https = false);

    void setUserAgent(const QString &agent);
    // Values of 0 and below are ignored, so a limit once set cannot be cleared here.
    void setTimeout(int milliseconds);

    // The request gets the process-wide default TLS configuration; no TLS error is ignored.
    bool isHttps;
    QString url;
    // Compared case-sensitively with "GET", "POST", "PUT", "HEAD" and "DELETE"; any other text is
    // sent as a custom method.
    QString method;
    QString userAgent;
    int paramEncoding;
    QMap<QString, QString> params;
    // Raw headers set after the fixed ones, in ascending name order; an entry replaces a fixed header.
    QMap<QString, QString> headers;
    // Limit of the whole exchange in milliseconds; -1 waits without limit.
    int timeoutMs;
    // An exchange that receives nothing (no header, no byte of the body) for this many milliseconds,
    // from the request on, ends at that moment; 0 or less: no such limit. Independent of timeoutMs.
    int stallTimeoutMs = 0;
    // Redirections followed as SafeRedirects allows, at most this many in a row; 0 follows none.
    int maxRedirects = 0;
    // A larger answer body ends the exchange as soon as it is announced or received; -1: no limit.
    qint64 maxResponseBytes = -1;
};
