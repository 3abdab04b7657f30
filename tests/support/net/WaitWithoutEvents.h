// SPDX-License-Identifier: MIT
#pragma once

#include <QDeadlineTimer>
#include <QThread>

// Waits without processing events on the calling thread, as a host thread that runs no Qt event loop
// would (queued calls to its objects stay queued), until condition() holds or timeoutMs has passed.
template <typename Condition> bool waitWithoutEvents(Condition condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}
