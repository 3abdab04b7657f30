/*
 * Builds the file name of a cached picture from a model name and a pixel size, so that "a/b" at 64
 * by 32 becomes "a_b_64x32.png".
 */
#include "IconCacheName.h"

namespace {
// Runs for every character of every request, cache hits included, so it avoids table lookups.
bool isUnsafe(QChar c)
{
    const ushort u = c.unicode();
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
}

QString IconCacheName::fileName(const QString &model, int width, int height)
{
    QString name = safeComponent(model);
    // Room for the longest ending: two numbers of 11 characters, two separators and ".png" make
    // 28.
    name.reserve(name.size() + 28);
    name += QLatin1Char('_');
    name += QString::number(width);
    name += QLatin1Char('x');
    name += QString::number(height);
    name += QLatin1String(".png");
    return name;
}

QString IconCacheName::safeComponent(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (isUnsafe(c))
            c = QLatin1Char('_');
    }
    return safe;
}
