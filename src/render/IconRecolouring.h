// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

#include <QString>
#include <QStringRef>

// How the library recolours an icon for a style: every <path> filled white (light) or black (dark),
// whatever fill it had. SvgRenderFilter applies it while it writes the document for the renderer.
class IconRecolouring
{
public:
    static QString pathFill(IconStyle style);
    // True for the elements that get the style's fill: those named exactly "path" (case-sensitive, a
    // prefixed name such as "svg:path" is not).
    static bool isRecoloured(const QStringRef &qualifiedName);
};
