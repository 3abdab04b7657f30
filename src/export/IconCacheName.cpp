#include "IconCacheName.h"

namespace {
bool isUnsafe(QChar c)
{
    static const QString kReserved = QStringLiteral("\\/:*?\"<>|");
    return c.category() == QChar::Other_Control || kReserved.contains(c);
}
}

QString IconCacheName::fileName(const QString &model, int width, int height)
{
    // One-pass arg(): a "%2" inside a model name must stay text.
    return QStringLiteral("%1_%2x%3.png")
            .arg(safeComponent(model), QString::number(width), QString::number(height));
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
