// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// Icons that are cheap to store and expensive to draw.
struct CostlyIcon
{
    // count rectangles that each cover the whole 64x64 canvas with a radial gradient at half opacity
    // (9000 make 531 KB, within every input limit).
    static QByteArray gradientLayers(int count);
};
