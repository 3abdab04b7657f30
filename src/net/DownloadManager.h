// SPDX-License-Identifier: MIT
#pragma once

#include "StallWatch.h"

#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslError>
#include <QString>

class QUrl;

// Fetches one file with a GET request and stores it in a folder under the last segment of the URL's
// path, writing data to disk as it arrives. Runs on the event loop of the thread that owns it: the
// caller keeps that thread's event loop running until finished().
//
// startDownload() returns true when it issued the request; finished() then follows exactly once,
// after the file has been closed and, for a failed transfer, removed. It returns false, with no
// request made, no file created and nothing emitted, when the URL or the folder is empty, when the
// name taken from the URL is not one plain file name (empty, "." or "..", or holding a "/", "\" or a
// control character once decoded), or when the file cannot be opened for writing.
//
// Success is judged by the network layer's error code alone, not by the HTTP status. Redirections
// are followed only as setMaxRedirects() allows. A transfer also fails when its body passes the
// setMaxBytes() bound (announced or received; the transfer is aborted at that moment), when it
// receives nothing for the setStallTimeout() limit, or when writing the file fails. After
// finished() the caller tells success by savedFile() (or by whether the file exists) and reads the
// cause of a failure from failure().
//
// Every request sends "Cache-Control: no-cache", so caches in between never answer with a stale file.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    DownloadManager(QObject *parent, const QString &url, const QString &saveDir);
    // Destroying the object while a transfer runs abandons it: the transfer is aborted and the
    // partial file removed, without finished().
    ~DownloadManager() override;

    // Set before startDownload(). The User-Agent header; empty leaves the network layer's default.
    void setUserAgent(const QString &agent);
    // Redirections followed as SafeRedirects allows, at most this many in a row; 0 (the default)
    // follows none.
    void setMaxRedirects(int maxRedirects);
    // The largest body accepted; -1 (the default) accepts any size.
    void setMaxBytes(qint64 maxBytes);
    // Extra request headers (the validators of a conditional request).
    void setRawHeader(const QByteArray &name, const QByteArray &value);
    // A transfer that receives nothing (no header, no byte of the body) for this long, from the
    // request on, is aborted and fails with "no data received for N s" (or "N ms"). 0 or less (the
    // default): no limit.
    void setStallTimeout(int milliseconds);
    // The request goes through this access manager instead of the downloader's own; it must outlive
    // the transfer. For tests that hand over replies of their own making.
    void setAccessManager(QNetworkAccessManager *manager);
    // Writes to this file instead of the one the URL names, creating it exclusively: when anything
    // (a file, a link) is there already, startDownload() fails. Empty (the default): the URL's name.
    void setTargetFile(const QString &path);

    bool startDownload();
    // Ends a running transfer as failed: the partial file is removed and finished() is emitted.
    // Does nothing when no transfer runs.
    void abort();

    // After finished(): the path of the complete file, empty after a failed transfer.
    QString savedFile() const;
    // After finished(): true when the server answered "304 Not Modified" (no file is kept; no failure).
    bool notModified() const;
    // After finished(): true when the transfer failed because the file passed setMaxBytes().
    bool tooLarge() const;
    // After finished(): the answer's HTTP status (0 when none arrived) and its Retry-After header.
    int httpStatus() const;
    QByteArray retryAfter() const;
    // After finished(): the answer's validators (ETag, Last-Modified); empty when it sent none.
    QByteArray etag() const;
    QByteArray lastModified() const;
    // After finished(): why the transfer failed (network error, certificate errors, size bound,
    // stall, a body shorter than announced, write error); empty after a success. After a
    // startDownload() that returned false: why.
    QString failure() const;

signals:
    void finished();

private slots:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished();
    void downloadReadyRead();
    void downloadError(QNetworkReply::NetworkError error);

private:
    QString fileNameFromUrl(const QUrl &url);
    bool openOutput();
    void connectReply();
    void checkSize();
    // Ends the transfer as failed for the given cause.
    void fail(const QString &cause);

    QString m_url;
    QString m_saveDir;
    QFile m_file;
    QNetworkAccessManager m_manager;
    QNetworkAccessManager *m_access = &m_manager;
    StallWatch m_stallWatch;
    int m_stallTimeoutMs = 0;
    QNetworkReply *m_reply;
    QString m_userAgent;
    int m_maxRedirects = 0;
    qint64 m_maxBytes = -1;
    QString m_targetFile;
    QList<QPair<QByteArray, QByteArray>> m_rawHeaders;
    bool m_notModified = false;
    bool m_tooLarge = false;
    int m_httpStatus = 0;
    QByteArray m_retryAfter;
    QByteArray m_etag;
    QByteArray m_lastModified;
    qint64 m_received = 0;
    QList<QSslError> m_sslErrors;
    QString m_failure;
    QString m_savedFile;
};
