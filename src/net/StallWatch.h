// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

// Tells when a reply has received nothing (no header, no byte of its body, no redirection) for a
// given time, counted from watch() and again from each arrival. It ends nothing itself: the owner
// aborts the reply and reports the stall as its own failure, which Qt's transfer timeout would not
// let it do (Qt 5.15 ends such a reply as "Operation canceled", the same as any other abort).
// Use it on the thread of the reply.
class StallWatch : public QObject
{
    Q_OBJECT

public:
    explicit StallWatch(QObject *parent = nullptr);

    // Watches reply, replacing an earlier one; a limit of 0 or less watches nothing.
    void watch(QNetworkReply *reply, int limitMs);
    // Stops watching: the reply finished or is abandoned.
    void stop();

signals:
    // The limit passed without an arrival while the reply runs without an error (one that has
    // failed is ending by itself). Emitted at most once per watch().
    void stalled();

private:
    void onTimeout();

    QTimer m_timer;
    QPointer<QNetworkReply> m_reply;
};
