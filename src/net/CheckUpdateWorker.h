// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class EventWait;
class HttpRequestOptions;
class QNetworkAccessManager;
class QNetworkReply;

// Runs one HTTP(S) exchange at a time to completion, blocking the calling thread in a local event
// loop, and keeps the results for the caller. Use it on the thread that created it.
//
// Results after sendRequest (readable until the next sendRequest):
//  - finished without error: 0, the HTTP status, the whole body, the reply's error text;
//  - finished with an error: the reply's QNetworkReply::NetworkError code, the HTTP status or 0 when
//    none was received, whatever body the reply carried, the error text;
//  - time limit passed first: 4 (TimeoutError), status 408, empty body and error text;
//  - nothing received for the record's stallTimeoutMs: the exchange is aborted at that moment, 4
//    (TimeoutError), status 408, empty body, the error text "no data received for N s" (or "N ms");
//  - the waiting thread was told to quit (or no event loop can run) before the reply finished:
//    5 (OperationCanceledError), status 0, empty body and error text; the reply is aborted;
//  - the body passed the record's maxResponseBytes (announced or received): the exchange is aborted at
//    that moment, 299 (UnknownContentError), the HTTP status, empty body, the error text says so.
// Certificate errors of a TLS exchange are kept in m_sslErrors, the address the answer finally came
// from (after redirections) in m_replyUrl (empty when the exchange did not finish), its validators in
// m_etag and m_lastModified, its Retry-After in m_retryAfter. A "304 Not Modified" answer is a
// success (0) with status 304.
class CheckUpdateWorker : public QObject
{
    Q_OBJECT

public:
    explicit CheckUpdateWorker(QObject *parent);
    ~CheckUpdateWorker() override;

    // Sends the request the record describes and returns m_errorCode. Writes the resolved encoding,
    // and for UrlQuery with parameters the extended URL, back into the record.
    int sendRequest(HttpRequestOptions &options);

    QByteArray m_responseData;
    int m_errorCode;
    QString m_errorString;
    int m_httpStatus;
    QList<QSslError> m_sslErrors;
    QString m_replyUrl;
    // The answer's validators (ETag, Last-Modified), empty when it sent none.
    QByteArray m_etag;
    QByteArray m_lastModified;
    // The answer's Retry-After header, empty when it sent none.
    QByteArray m_retryAfter;

private:
    int waitForReply(EventWait *wait, QNetworkReply *reply, int timeoutMs);
    void checkResponseSize();
    void reportShortBody(const QNetworkReply &reply);
    void readResponse();
    void resetResults();
    QNetworkReply *issueRequest(const HttpRequestOptions &options, const QByteArray &body);

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply;
    qint64 m_maxResponseBytes = -1;
    bool m_tooLarge = false;
    int m_stallTimeoutMs = 0;
    bool m_stalled = false;
};
