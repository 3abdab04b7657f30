// SPDX-License-Identifier: MIT
#include "IconRecolouring.h"

QString IconRecolouring::pathFill(IconStyle style)
{
    // Only Light is tested for, so a value outside the enum, such as 2, gives black.
    return style == IconStyle::Light ? QStringLiteral("white") : QStringLiteral("black");
}

bool IconRecolouring::isRecoloured(const QStringRef &qualifiedName)
{
    // The whole name is compared, so "clipPath" and "textPath" do not match.
    return qualifiedName == QLatin1String("path");
}
