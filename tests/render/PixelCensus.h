// SPDX-License-Identifier: MIT
#pragma once

#include <QRgb>

class QImage;

// Counts of a picture's pixels by alpha, and of the visible ones whose colour is not the expected one.
struct PixelCensus
{
    int transparent = 0;  // alpha 0
    int opaque = 0;       // alpha 255
    int visible = 0;      // alpha above 0
    int offColour = 0;    // alpha 32 or more, with a colour channel more than 8 away from the expected one

    // Reads the image in non-premultiplied ARGB, so that edge pixels keep their full colour.
    static PixelCensus of(const QImage &image, QRgb expected);
};
