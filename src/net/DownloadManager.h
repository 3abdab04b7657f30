#pragma once

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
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
// Success is judged by the network layer's error code alone, not by the HTTP status; redirections
// are not followed. After finished() the caller tells success by whether the file exists.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    DownloadManager(QObject *parent, const QString &url, const QString &saveDir);
    // Destroying the object while a transfer runs abandons it: the transfer is aborted and the
    // partial file removed, without finished().
    ~DownloadManager() override;

    bool startDownload();
    // Ends a running transfer as failed: the partial file is removed and finished() is emitted.
    // Does nothing when no transfer runs.
    void abort();

signals:
    void finished();

private slots:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished();
    void downloadReadyRead();
    void downloadError(QNetworkReply::NetworkError error);

private:
    QString fileNameFromUrl(const QUrl &url);
    bool openOutput(const QString &fileName);
    void connectReply();

    QString m_url;
    QString m_saveDir;
    QFile m_file;
    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply;
};
