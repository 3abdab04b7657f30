// SPDX-License-Identifier: MIT
#include "PixelCensus.h"

#include <QImage>

#include <cstdlib>

namespace {

// Below this alpha the stored colour is too coarse to compare: it was divided out of a few levels.
const int kColourAlpha = 32;

bool near(int a, int b)
{
    // With 255 expected, 247 still matches and 246 does not.
    return std::abs(a - b) <= 8;
}

}

PixelCensus PixelCensus::of(const QImage &image, QRgb expected)
{
    // The cast of each scan line to QRgb needs 32 bits per pixel, whatever format came in. A null
    // image stays null and leaves every count at 0.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    PixelCensus census;
    for (int y = 0; y < pixels.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            census.transparent += alpha == 0;
            census.opaque += alpha == 255;
            if (alpha == 0)
                continue;
            ++census.visible;
            // Pixels with alpha 1 to 31 are already counted as visible here, so a very faint wrong
            // colour raises visible but not offColour.
            if (alpha < kColourAlpha)
                continue;
            const bool sameColour = near(qRed(pixel), qRed(expected)) && near(qGreen(pixel), qGreen(expected))
                    && near(qBlue(pixel), qBlue(expected));
            census.offColour += !sameColour;
        }
    }
    return census;
}
