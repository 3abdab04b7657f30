// SPDX-License-Identifier: MIT
#include "DownloadManager.h"

#include "IconLibLog.h"
#include "ReplyAbort.h"
#include "ReplyFailure.h"
#include "SafeRedirects.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace {
// One plain file-name component: nothing that could leave the target folder or confuse a file system.
bool isPlainFileName(const QString &name)
{
    // The dot names contain no forbidden character, so the loop below would let them through.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar ch : name) {
        // Both separators are refused on every platform. An address ending in a%5Cb.db decodes to
        // a name with a backslash and is rejected here.
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
}

DownloadManager::DownloadManager(QObject *parent, const QString &url, const QString &saveDir)
    : QObject(parent),
      m_url(url),
      m_saveDir(saveDir),
      m_reply(nullptr)
{
    connect(&m_stallWatch, &StallWatch::stalled, this, [this] { fail(ReplyFailure::stalled(m_stallTimeoutMs)); });
}

DownloadManager::~DownloadManager()
{
    if (m_reply == nullptr)
        return;
    m_stallWatch.stop();
    m_reply->disconnect(this);
    abortReply(m_reply);
    m_file.close();
    QFile::remove(m_file.fileName());
}

bool DownloadManager::startDownload()
{
    qCDebug(lcIconLib) << "DownloadManager::startDownload";
    if (m_url.isEmpty() || m_saveDir.isEmpty()) {
        m_failure = QStringLiteral("no address or no target folder");
        return false;
    }

    if (!openOutput()) {
        qCDebug(lcIconLib) << "DownloadManager::startDownload"
                           << "output file can't write!!";
        return false;
    }

    QNetworkRequest request(QUrl(m_url, QUrl::TolerantMode));
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    request.setRawHeader("Cache-Control", "no-cache");
    for (const auto &header : m_rawHeaders)
        request.setRawHeader(header.first, header.second);
    SafeRedirects::apply(&request, m_maxRedirects);
    m_reply = m_access->get(request);
    connectReply();
    m_stallWatch.watch(m_reply, m_stallTimeoutMs);
    return true;
}

void DownloadManager::setUserAgent(const QString &agent)
{
    m_userAgent = agent;
}

void DownloadManager::setMaxRedirects(int maxRedirects)
{
    m_maxRedirects = maxRedirects;
}

// A negative limit turns the check off.
void DownloadManager::setMaxBytes(qint64 maxBytes)
{
    m_maxBytes = maxBytes;
}

void DownloadManager::setStallTimeout(int milliseconds)
{
    m_stallTimeoutMs = milliseconds;
}

void DownloadManager::setAccessManager(QNetworkAccessManager *manager)
{
    m_access = manager;
}

// Empty until a complete new file is on disk; it stays empty after a failure or a 304 answer.
QString DownloadManager::savedFile() const
{
    return m_savedFile;
}

QString DownloadManager::failure() const
{
    return m_failure;
}

void DownloadManager::setRawHeader(const QByteArray &name, const QByteArray &value)
{
    m_rawHeaders.append({name, value});
}

bool DownloadManager::tooLarge() const
{
    return m_tooLarge;
}

bool DownloadManager::notModified() const
{
    return m_notModified;
}

int DownloadManager::httpStatus() const
{
    return m_httpStatus;
}

QByteArray DownloadManager::retryAfter() const
{
    return m_retryAfter;
}

QByteArray DownloadManager::etag() const
{
    return m_etag;
}

QByteArray DownloadManager::lastModified() const
{
    return m_lastModified;
}

// A path set here replaces the name taken from the address, but startDownload still requires a
// non-empty target folder.
void DownloadManager::setTargetFile(const QString &path)
{
    m_targetFile = path;
}

bool DownloadManager::openOutput()
{
    if (!m_targetFile.isEmpty()) {
        m_file.setFileName(m_targetFile);
        // NewOnly: never through a link or into a file someone else put there.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        m_failure = QStringLiteral("cannot create %1: %2").arg(m_targetFile, m_file.errorString());
        return false;
    }
    const QString fileName = fileNameFromUrl(QUrl(m_url, QUrl::TolerantMode));
    if (!isPlainFileName(fileName)) {
        m_failure = QStringLiteral("the address names no usable file name: %1").arg(m_url);
        return false;
    }
    m_file.setFileName(m_saveDir + QLatin1Char('/') + fileName);
    // Unlike the branch above, this truncates an existing file of the same name.
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    m_failure = QStringLiteral("cannot create %1: %2").arg(m_file.fileName(), m_file.errorString());
    return false;
}

void DownloadManager::connectReply()
{
    connect(m_reply, SIGNAL(downloadProgress(qint64, qint64)), this, SLOT(downloadProgress(qint64, qint64)));
    connect(m_reply, SIGNAL(finished()), this, SLOT(downloadFinished()));
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(downloadReadyRead()));
    connect(m_reply, SIGNAL(error(QNetworkReply::NetworkError)), this,
            SLOT(downloadError(QNetworkReply::NetworkError)));
    // Lets checkSize refuse a file by its announced length before any of the body is written.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &DownloadManager::checkSize);
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
}

void DownloadManager::checkSize()
{
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (m_maxBytes >= 0 && std::max(announced, m_received) > m_maxBytes) {
        m_tooLarge = true;
        fail(QStringLiteral("the file is larger than %1 bytes").arg(m_maxBytes));
    }
}

void DownloadManager::fail(const QString &cause)
{
    if (m_reply == nullptr || !m_failure.isEmpty())
        return;
    // Stored before the abort: the abort ends in downloadFinished, which keeps a cause already set
    // instead of the reply's cancellation text. The first cause wins.
    m_failure = cause;
    abortReply(m_reply);
}

void DownloadManager::abort()
{
    // Sets no cause of its own, so downloadFinished describes the reply's error.
    if (m_reply != nullptr)
        abortReply(m_reply);
}

QString DownloadManager::fileNameFromUrl(const QUrl &url)
{
    // Split at "/" only: QFileInfo would also split at a decoded backslash on Windows and take a
    // name the address does not end in.
    const QString path = url.path(QUrl::FullyDecoded);
    // The query is not part of the path: /db/icons.db?v=2 gives icons.db. A path ending in "/"
    // gives an empty name, which openOutput refuses. Without any "/", lastIndexOf returns -1 and
    // the whole path is taken.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void DownloadManager::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    qCDebug(lcIconLib) << "DownloadManager::downloadProgress"
                       << "bytesReceived:" << bytesReceived << " bytesTotal:" << bytesTotal;
}

void DownloadManager::downloadReadyRead()
{
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    // May abort the reply, and downloadFinished may then have closed the file already; hence the
    // test of m_failure before writing.
    checkSize();
    if (!m_failure.isEmpty())
        return;
    // On disk as it arrives, not only when the file is closed.
    if (m_file.write(data) != data.size() || !m_file.flush())
        fail(QStringLiteral("cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
}

void DownloadManager::downloadError(QNetworkReply::NetworkError error)
{
    // Only logged; the failure is handled in downloadFinished, which follows an error as well.
    qCDebug(lcIconLib) << "DownloadManager::downloadError"
                       << "error:" << error;
}

void DownloadManager::downloadFinished()
{
    qCDebug(lcIconLib) << "DownloadManager::downloadFinished";
    m_stallWatch.stop();
    if (m_reply->bytesAvailable() > 0)
        downloadReadyRead();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_file.close();
    m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_notModified = m_httpStatus == 304;
    m_retryAfter = reply->rawHeader("Retry-After");
    m_etag = reply->rawHeader("ETag");
    m_lastModified = reply->rawHeader("Last-Modified");
    const bool noError = reply->error() == QNetworkReply::NoError;
    if (m_failure.isEmpty())
        m_failure = noError ? ReplyFailure::shortBody(*reply, m_received)
                            : ReplyFailure::describe(reply->error(), reply->errorString(), m_sslErrors);
    if (noError && m_failure.isEmpty() && !m_notModified)
        m_savedFile = m_file.fileName();
    else
        QFile::remove(m_file.fileName());
    reply->deleteLater();
    emit finished();
}
