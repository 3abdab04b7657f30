// SPDX-License-Identifier: MIT
#include "IconFinding.h"

#include <cmath>

// Puts a finding into words: the kind selects a label and a sentence, and the share and size are
// filled in where the kind has them.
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
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // a kind that is not handled.
    return QString();
}

QString IconFinding::percentage() const
{
    // Rounded to a whole number: 0.384 gives "38 %" and 0.996 gives "100 %".
    return share < 0 ? QString() : QStringLiteral("%1 %").arg(int(std::lround(share * 100)));
}

QString IconFinding::measurement() const
{
    switch (kind) {
    case Blank:
        return QStringLiteral("the light picture has no opaque pixel");
    case KeepsColours:
        return QStringLiteral("%1 of the light picture is not the style colour (at %2 px)").arg(percentage()).arg(size);
    case LosesDetail:
        return QStringLiteral("%1 of the original's edges are gone in the light picture (at %2 px)")
                .arg(percentage())
                .arg(size);
    case Text:
        return QStringLiteral("text is drawn only in Qt GUI hosts, and there not recoloured");
    }
    return QString();
}
