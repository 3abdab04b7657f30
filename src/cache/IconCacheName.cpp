// SPDX-License-Identifier: MIT
#include "IconCacheName.h"

#include "CacheNames.h"

// Runs for every character of every request that is not answered on the byte path, so it avoids
// table lookups.
bool IconCacheName::isUnsafe(char16_t u)
{
    if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
        return true;
    switch (u) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

QString IconCacheName::fileName(const QString &model, int width, int height)
{
    QString name = safeComponent(model);
    name.reserve(name.size() + 28);
    name += QLatin1Char('_');
    name += QString::number(width);
    name += QLatin1Char('x');
    name += QString::number(height);
    name += QLatin1String(".png");
    return name;
}

QString IconCacheName::defaultFileName(int width, int height)
{
    return fileName(QLatin1String(CacheNames::kDefaultPictureStem), width, height);
}

QString IconCacheName::safeComponent(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (isUnsafe(c.unicode()))
            c = QLatin1Char('_');
    }
    return safe;
}
