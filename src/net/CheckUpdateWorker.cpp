// SPDX-License-Identifier: MIT
#include "CheckUpdateWorker.h"

#include "EventWait.h"
#include "HttpRequestOptions.h"
#include "ReplyAbort.h"
#include "ReplyFailure.h"
#include "SafeRedirects.h"
#include "StallWatch.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>

namespace {
// Turns a request record into one network exchange and leaves the outcome in public members.
// sendRequest clears the old results, settles how the parameters travel, issues the request and
// connects the reply's signals. The size check and the body reader then run from the event loop
// while the caller is blocked. Both work on m_reply, which is set just for the length of that
// wait. waitForReply finally sorts the end into too large, finished or unfinished and fills the
// members accordingly.
const QByteArray kFormContentType("application/x-www-form-urlencoded;charset=UTF-8");

// QMap iterates in key order, so the result does not depend on insertion order. Keys and values
// are both escaped, so a "&" or "=" inside them cannot split a pair: b="x y" and a="1&2" give
// a=1%262&b=x%20y.
QByteArray encodeParams(const QMap<QString, QString> &params)
{
    QByteArray encoded;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (it != params.cbegin())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(it.key());
        encoded += '=';
        encoded += QUrl::toPercentEncoding(it.value());
    }
    return encoded;
}

QNetworkRequest makeRequest(const HttpRequestOptions &options)
{
    QNetworkRequest request(QUrl(options.url, QUrl::TolerantMode));
    if (options.isHttps)
        request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
    if (options.paramEncoding == HttpRequestOptions::FormUrlEncoded)
        request.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
    request.setRawHeader("Connection", "Keep-Alive");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    SafeRedirects::apply(&request, options.maxRedirects);
    // Applied last: setRawHeader replaces a header of the same name, so the record can override
    // the defaults set above.
    for (auto it = options.headers.cbegin(); it != options.headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return request;
}
}

CheckUpdateWorker::CheckUpdateWorker(QObject *parent)
    : QObject(parent),
      m_errorCode(0),
      m_httpStatus(200),
      m_manager(new QNetworkAccessManager(this)),
      m_reply(nullptr)
{
}

CheckUpdateWorker::~CheckUpdateWorker() = default;

void CheckUpdateWorker::resetResults()
{
    m_responseData.clear();
    m_errorCode = 0;
    m_errorString.clear();
    m_httpStatus = 200;
    m_sslErrors.clear();
    m_replyUrl.clear();
    m_etag.clear();
    m_lastModified.clear();
    m_retryAfter.clear();
    m_tooLarge = false;
    m_stalled = false;
}

int CheckUpdateWorker::sendRequest(HttpRequestOptions &options)
{
    resetResults();
    if (options.paramEncoding == HttpRequestOptions::Auto) {
        const bool inUrl = options.method == QLatin1String("GET") || options.method == QLatin1String("HEAD");
        options.paramEncoding = inUrl ? HttpRequestOptions::UrlQuery : HttpRequestOptions::FormUrlEncoded;
    }
    if (options.paramEncoding != HttpRequestOptions::UrlQuery
        && options.paramEncoding != HttpRequestOptions::FormUrlEncoded)
        return m_errorCode;

    QByteArray body = encodeParams(options.params);
    if (options.paramEncoding == HttpRequestOptions::UrlQuery && !options.params.isEmpty()) {
        options.url += QLatin1Char('?') + QString::fromLatin1(body);
        body.clear();
    }

    // Made before the request is issued: on a host thread it creates the event dispatcher the
    // request's timers and sockets need.
    EventWait wait;
    StallWatch stallWatch;
    m_reply = issueRequest(options, body);
    m_maxResponseBytes = options.maxResponseBytes;
    m_stallTimeoutMs = options.stallTimeoutMs;
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &CheckUpdateWorker::checkResponseSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &CheckUpdateWorker::readResponse);
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
    // Aborting ends the exchange at once; the reply's finished() ends the wait.
    connect(&stallWatch, &StallWatch::stalled, this, [this] {
        m_stalled = true;
        abortReply(m_reply);
    });
    stallWatch.watch(m_reply, m_stallTimeoutMs);
    wait.watch(m_reply, SIGNAL(finished()));
    const int result = waitForReply(&wait, m_reply, options.timeoutMs);
    m_reply = nullptr;
    return result;
}

QNetworkReply *CheckUpdateWorker::issueRequest(const HttpRequestOptions &options, const QByteArray &body)
{
    QNetworkRequest request = makeRequest(options);
    const QString &method = options.method;
    if (method == QLatin1String("GET"))
        return m_manager->get(request);
    if (method == QLatin1String("HEAD"))
        return m_manager->head(request);
    if (method == QLatin1String("DELETE"))
        return m_manager->deleteResource(request);

    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    if (method == QLatin1String("POST"))
        return m_manager->post(request, body);
    if (method == QLatin1String("PUT"))
        return m_manager->put(request, body);
    // The reply reads the body from this buffer while the exchange runs and releases it with itself.
    auto *buffer = new QBuffer;
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    QNetworkReply *reply = m_manager->sendCustomRequest(request, method.toLatin1(), buffer);
    // The reply exists only once the request is sent, so the buffer can get its owner no earlier.
    buffer->setParent(reply);
    return reply;
}

int CheckUpdateWorker::waitForReply(EventWait *wait, QNetworkReply *reply, int timeoutMs)
{
    const EventWait::Outcome outcome = wait->wait(timeoutMs);
    if (m_tooLarge) {
        m_errorCode = QNetworkReply::UnknownContentError;
        m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_responseData.clear();
        m_errorString = QStringLiteral("the answer is larger than %1 bytes").arg(m_maxResponseBytes);
    } else if (m_stalled) {
        m_errorCode = QNetworkReply::TimeoutError;
        m_httpStatus = 408;
        m_responseData.clear();
        m_errorString = ReplyFailure::stalled(m_stallTimeoutMs);
    } else if (reply->isFinished()) {
        m_errorCode = reply->error();
        m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_responseData += reply->readAll();
        m_errorString = reply->errorString();
        reportShortBody(*reply);
        m_replyUrl = reply->url().toString();
        m_etag = reply->rawHeader("ETag");
        m_lastModified = reply->rawHeader("Last-Modified");
        m_retryAfter = reply->rawHeader("Retry-After");
    } else {
        // Not finished: either the limit passed or the wait was ended from outside (the thread was
        // told to quit); an unfinished reply is never reported as a complete one.
        abortReply(reply);
        const bool timedOut = outcome == EventWait::DeadlineReached;
        m_errorCode = timedOut ? QNetworkReply::TimeoutError : QNetworkReply::OperationCanceledError;
        m_httpStatus = timedOut ? 408 : 0;
        m_responseData.clear();
    }
    reply->disconnect(this);
    reply->deleteLater();
    return m_errorCode;
}

// A body cut short is no answer, also when the network layer reports no error for it.
void CheckUpdateWorker::reportShortBody(const QNetworkReply &reply)
{
    const QString cause = ReplyFailure::shortBody(reply, m_responseData.size());
    if (cause.isEmpty())
        return;
    // The partial body is dropped in either case, but an error the reply reported itself keeps its
    // own code and text.
    m_responseData.clear();
    if (m_errorCode != QNetworkReply::NoError)
        return;
    m_errorCode = QNetworkReply::RemoteHostClosedError;
    m_errorString = cause;
}

void CheckUpdateWorker::checkResponseSize()
{
    // A missing Content-Length converts to 0, so the received size decides. With a limit of 1000,
    // an announced 5000 stops at the headers; without an announcement, chunks of 600 and 500 stop
    // at 1100. Exactly 1000 passes, and a negative limit turns the check off.
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const qint64 size = std::max<qint64>(announced, m_responseData.size());
    if (m_maxResponseBytes < 0 || size <= m_maxResponseBytes || m_tooLarge)
        return;
    // Set before the abort, which may emit signals that lead back here; the flag then prevents a
    // second abort.
    m_tooLarge = true;
    // Ends the exchange at once; the reply's finished() ends the wait.
    abortReply(m_reply);
}

void CheckUpdateWorker::readResponse()
{
    m_responseData += m_reply->readAll();
    // Checked again after each chunk, since the headers may announce no length.
    checkResponseSize();
}
