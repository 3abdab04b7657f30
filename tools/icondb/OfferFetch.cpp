// SPDX-License-Identifier: MIT
#include "OfferFetch.h"

#include "DownloadManager.h"
#include "UpdateRequestRules.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

// Makes the downloader's asynchronous fetch a blocking call by running a local event loop until it
// reports finished. Whether a file was saved, not how the loop ended, decides success.
bool OfferFetch::fetch(const QString &url, const QString &path, int stallMs, QString *failure)
{
    DownloadManager manager(nullptr, url, QFileInfo(path).absolutePath());
    manager.setTargetFile(path);
    manager.setUserAgent(QString::fromLatin1(kUpdateUserAgent));
    manager.setMaxRedirects(kUpdateMaxRedirects);
    manager.setMaxBytes(kDownloadLimitBytes);
    manager.setStallTimeout(stallMs);
    QEventLoop loop;
    // Connected before the start, so that no finished signal is missed.
    QObject::connect(&manager, &DownloadManager::finished, &loop, &QEventLoop::quit);
    if (!manager.startDownload()) {
        *failure = manager.failure();
        return false;
    }
    // The stall limit ends a silent server; this one a server that trickles.
    const int wholeMs = stallMs * kWholeFetchStalls;
    bool late = false;
    // With loop as context the timer cannot fire after this function returns, when the locals it
    // captures are gone. A stallMs of 30000 allows 300 s in all.
    QTimer::singleShot(wholeMs, &loop, [&] {
        late = true;
        manager.abort();
    });
    loop.exec();
    if (!manager.savedFile().isEmpty())
        return true;
    *failure = late ? QStringLiteral("not complete within %1 s").arg(wholeMs / 1000.0) : manager.failure();
    if (manager.httpStatus() != 0)
        *failure += QStringLiteral(" (HTTP status %1)").arg(manager.httpStatus());
    return false;
}
