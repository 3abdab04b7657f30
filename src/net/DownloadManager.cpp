#include "DownloadManager.h"

#include "IconLibLog.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QUrl>

namespace {
// One plain file-name component: nothing that could leave the target folder or confuse a file system.
bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar ch : name) {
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
}

DownloadManager::~DownloadManager()
{
    if (m_reply == nullptr)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_file.close();
    QFile::remove(m_file.fileName());
}

bool DownloadManager::startDownload()
{
    qCDebug(lcIconLib) << "DownloadManager::startDownload";
    if (m_url.isEmpty() || m_saveDir.isEmpty())
        return false;

    const QString fileName = fileNameFromUrl(QUrl(m_url, QUrl::TolerantMode));
    if (!isPlainFileName(fileName) || !openOutput(fileName)) {
        qCDebug(lcIconLib) << "DownloadManager::startDownload" << "output file can't write!!";
        return false;
    }

    m_reply = m_manager.get(QNetworkRequest(QUrl(m_url, QUrl::TolerantMode)));
    connectReply();
    return true;
}

bool DownloadManager::openOutput(const QString &fileName)
{
    m_file.setFileName(m_saveDir + QLatin1Char('/') + fileName);
    return m_file.open(QIODevice::WriteOnly);
}

void DownloadManager::connectReply()
{
    connect(m_reply, SIGNAL(downloadProgress(qint64,qint64)), this, SLOT(downloadProgress(qint64,qint64)));
    connect(m_reply, SIGNAL(finished()), this, SLOT(downloadFinished()));
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(downloadReadyRead()));
    connect(m_reply, SIGNAL(error(QNetworkReply::NetworkError)), this,
            SLOT(downloadError(QNetworkReply::NetworkError)));
}

void DownloadManager::abort()
{
    if (m_reply != nullptr)
        m_reply->abort();
}

QString DownloadManager::fileNameFromUrl(const QUrl &url)
{
    // Split at "/" only: QFileInfo would also split at a decoded backslash on Windows and take a
    // name the address does not end in.
    const QString path = url.path(QUrl::FullyDecoded);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void DownloadManager::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    qCDebug(lcIconLib) << "DownloadManager::downloadProgress" << "bytesReceived:" << bytesReceived << " bytesTotal:"
             << bytesTotal;
}

void DownloadManager::downloadReadyRead()
{
    m_file.write(m_reply->readAll());
    // On disk as it arrives, not only when the file is closed.
    m_file.flush();
}

void DownloadManager::downloadError(QNetworkReply::NetworkError error)
{
    qCDebug(lcIconLib) << "DownloadManager::downloadError" << "error:" << error;
}

void DownloadManager::downloadFinished()
{
    qCDebug(lcIconLib) << "DownloadManager::downloadFinished";
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_file.close();
    if (reply->error() != QNetworkReply::NoError)
        QFile::remove(m_file.fileName());
    reply->deleteLater();
    emit finished();
}
