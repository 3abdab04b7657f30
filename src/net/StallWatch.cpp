// SPDX-License-Identifier: MIT
#include "StallWatch.h"

#include <QNetworkReply>

// Runs one single-shot timer that each arrival from the watched reply starts afresh, so it fires
// after a full limit of silence.
StallWatch::StallWatch(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StallWatch::onTimeout);
}

void StallWatch::watch(QNetworkReply *reply, int limitMs)
{
    // Comes before the limit check, so a limit of 0 or less also ends an earlier watch.
    stop();
    if (limitMs <= 0)
        return;
    m_reply = reply;
    m_timer.setInterval(limitMs);
    const auto restart = [this] { m_timer.start(); };
    connect(reply, &QNetworkReply::metaDataChanged, this, restart);
    connect(reply, &QNetworkReply::readyRead, this, restart);
    connect(reply, &QNetworkReply::downloadProgress, this, restart);
    connect(reply, &QNetworkReply::redirected, this, restart);
    m_timer.start();
}

void StallWatch::stop()
{
    m_timer.stop();
    if (m_reply)
        m_reply->disconnect(this);
    m_reply = nullptr;
}

void StallWatch::onTimeout()
{
    // Must be read before stop(), which clears m_reply.
    const bool running = m_reply && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError;
    stop();
    if (running)
        emit stalled();
}
