// SPDX-License-Identifier: MIT
#include "IconFinding.h"

#include <cmath>

// Puts a finding into words for a report: its kind, its share and the sentence that joins both
// with the size. Each switch lists the kinds without a default, and a value outside them ends in
// an empty string.
QString IconFinding::name() const
{
    switch (kind) {
    case Blank:
        return QStringLiteral("blank");
    case KeepsColours:
        return QStringLiteral("keeps colours");
    case LosesDetail:
        return QStringLiteral("loses detail");
    case Text:
        return QStringLiteral("text");
    case Stretched:
        return QStringLiteral("stretched");
    }
    return QString();
}

QString IconFinding::percentage() const
{
    // A negative share means nothing was measured. Otherwise it is rounded to whole percent: 0.375
    // gives "38 %", and 0.004 gives "0 %".
    return share < 0 ? QString() : QStringLiteral("%1 %").arg(int(std::lround(share * 100)));
}

namespace {

// "64 px" for a square, else "64x48".
QString describeSize(const QSize &size)
{
    return size.width() == size.height() ? QStringLiteral("%1 px").arg(size.width())
                                         : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

}

QString IconFinding::measurement() const
{
    switch (kind) {
    case Blank:
        return QStringLiteral("the light picture has no opaque pixel");
    case KeepsColours:
        return QStringLiteral("%1 of the light picture is not the style colour (at %2)")
                .arg(percentage(), describeSize(size));
    case LosesDetail:
        return QStringLiteral("%1 of the original's edges are gone in the light picture (at %2)")
                .arg(percentage(), describeSize(size));
    case Text:
        return QStringLiteral("text is drawn only in Qt GUI hosts, and there not recoloured");
    case Stretched:
        // Names both sides even for a square, since the square is what stretches the icon: "drawn
        // over the whole 64x64, it comes out 50 % wider".
        return QStringLiteral("drawn over the whole %1x%2, it comes out %3 %4")
                .arg(size.width())
                .arg(size.height())
                .arg(percentage(), wider ? QStringLiteral("wider") : QStringLiteral("taller"));
    }
    return QString();
}
