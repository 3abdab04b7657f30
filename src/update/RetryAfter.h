// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>

// A server's "Retry-After" (seconds or an HTTP date) as the time before which it is not asked again,
// bounded to a week: a mistaken or hostile header must not silence the update for good.
class RetryAfter
{
public:
    static constexpr qint64 kMaxSeconds = 7 * 24 * 3600;

    // The time (UTC) for the header received at now; null for a header that says nothing usable or
    // a time already past.
    static QDateTime until(const QByteArray &header, const QDateTime &now);
    // Whether a time remembered earlier still holds at now (the bound is applied again, in case the
    // clock went back).
    static bool holds(const QDateTime &until, const QDateTime &now);
};
