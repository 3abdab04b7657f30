// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

#include <QByteArray>
#include <QDomDocument>

// The document the library draws for an icon's SVG bytes in a style: every <path> filled white
// (light) or black (dark). Bytes that SvgInputLimits refuses give an empty document.
class IconRecolouring
{
public:
    static QDomDocument recoloured(const QByteArray &svg, IconStyle style);
};
