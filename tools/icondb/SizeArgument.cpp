// SPDX-License-Identifier: MIT
#include "SizeArgument.h"

#include "IconPainter.h"

#include <QRegularExpression>

// Reads one or two numbers of up to five digits into a size, then checks it against the painter's
// pixel limit; *size is set even when that check fails.
bool SizeArgument::read(const QString &text, QSize *size)
{
    const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d{1,5})(?:x(\\d{1,5}))?$")).match(text);
    if (!match.hasMatch())
        return false;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).isEmpty() ? width : match.captured(2).toInt();
    *size = QSize(width, height);
    // 99999x99999 overflows int, hence qint64.
    return width > 0 && height > 0 && qint64(width) * height <= IconPainter::kMaxPixels;
}

QString SizeArgument::problem(const QString &text)
{
    return QStringLiteral("the size must be N or WIDTHxHEIGHT, at most %1 pixels, not '%2'")
            .arg(IconPainter::kMaxPixels)
            .arg(text);
}
