// SPDX-License-Identifier: MIT
#include "RetryAfter.h"

#include <QString>

// Turns a header into a bounded UTC time and later tests a remembered one; a null time means no
// pause in both methods.
QDateTime RetryAfter::until(const QByteArray &header, const QDateTime &now)
{
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return QDateTime();
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    QDateTime at;
    if (isNumber)
        at = seconds > 0 ? now.addSecs(qMin(seconds, kMaxSeconds)) : QDateTime();
    else
        at = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    if (!at.isValid() || at <= now)
        return QDateTime();
    // Bounds the date form; the seconds were capped before adding, so 1000000 counts as 604800.
    return qMin(at, now.addSecs(kMaxSeconds)).toUTC();
}

bool RetryAfter::holds(const QDateTime &until, const QDateTime &now)
{
    return until.isValid() && now < until && until <= now.addSecs(kMaxSeconds);
}
