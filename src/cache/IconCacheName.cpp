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

namespace {

// The index just before a decimal number (with an optional minus sign) that ends at end, or -1.
int beforeNumber(const QString &text, int end)
{
    int i = end - 1;
    while (i >= 0 && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
        --i;
    if (i == end - 1)
        return -1;
    if (i >= 0 && text.at(i) == QLatin1Char('-'))
        --i;
    return i;
}

}

// Compared by hand rather than by a regular expression: those keep per-thread state, and this runs
// on the host's threads.
bool IconCacheName::isPictureName(const QString &name)
{
    const QLatin1String suffix(".png");
    if (!name.endsWith(suffix))
        return false;
    const int beforeHeight = beforeNumber(name, name.size() - suffix.size());
    if (beforeHeight < 0 || name.at(beforeHeight) != QLatin1Char('x'))
        return false;
    const int beforeWidth = beforeNumber(name, beforeHeight);
    return beforeWidth >= 0 && name.at(beforeWidth) == QLatin1Char('_');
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
