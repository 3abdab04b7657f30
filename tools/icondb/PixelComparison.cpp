// SPDX-License-Identifier: MIT
#include "PixelComparison.h"

#include <QVector>

#include <cstdlib>

namespace PixelComparison {

namespace {

// Measures pictures pixel by pixel to tell what a recolouring changed. One measure gives the share
// of opaque pixels that are not in an expected colour; another marks the edges in both pictures
// and gives the share of the original's that have no counterpart close by. Pixels are read
// straight from the scan lines as QRgb, so pictures must be in a 32-bit format with that layout.
QRgb at(const QImage &picture, int x, int y)
{
    return reinterpret_cast<const QRgb *>(picture.constScanLine(y))[x];
}

// The largest difference of the three channels, alpha left out: (200,100,50) and (190,140,50) are
// 40 apart, which reaches kColourStep.
int colourDistance(QRgb a, QRgb b)
{
    return qMax(qMax(std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))), std::abs(qBlue(a) - qBlue(b)));
}

// divisor weakens the steps: 1 for the edges of the original, 2 for those that count as kept.
bool isEdge(QRgb a, QRgb b, int divisor)
{
    if (std::abs(qAlpha(a) - qAlpha(b)) >= kAlphaStep / divisor)
        return true;
    // Colour counts only when both pixels are opaque enough, since the colour of a nearly
    // transparent pixel is hardly seen.
    return qAlpha(a) >= kOpaqueAlpha && qAlpha(b) >= kOpaqueAlpha && colourDistance(a, b) >= kColourStep / divisor;
}

// Per pixel: whether it forms an edge with its right or lower neighbour.
QVector<bool> edges(const QImage &picture, int divisor)
{
    const int width = picture.width();
    const int height = picture.height();
    QVector<bool> result(width * height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb here = at(picture, x, y);
            // Looking only right and down tests each neighbouring pair once; the bounds checks
            // stop the last column and row from reading outside the picture.
            result[y * width + x] = (x + 1 < width && isEdge(here, at(picture, x + 1, y), divisor))
                    || (y + 1 < height && isEdge(here, at(picture, x, y + 1), divisor));
        }
    }
    return result;
}

// Searches the 3x3 block around the pixel, clipped at the borders, so an edge that moved by one
// pixel is still found.
bool edgeNear(const QVector<bool> &edgeMap, int width, int height, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < width && ny < height && edgeMap[ny * width + nx])
                return true;
        }
    }
    return false;
}

}

bool drawsAnything(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(at(picture, x, y)) > 0)
                return true;
        }
    }
    return false;
}

// QImage also treats pictures of different sizes as unequal.
bool differ(const QImage &a, const QImage &b)
{
    return a != b;
}

double foreignShare(const QImage &picture, QRgb colour)
{
    int opaque = 0;
    int foreign = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = at(picture, x, y);
            if (qAlpha(pixel) < kOpaqueAlpha)
                continue;
            ++opaque;
            foreign += colourDistance(pixel, colour) >= kColourStep ? 1 : 0;
        }
    }
    // Guards the division when no pixel is opaque.
    return opaque == 0 ? 0 : double(foreign) / opaque;
}

double lostEdgeShare(const QImage &original, const QImage &recoloured)
{
    // Both edge maps are indexed with one width, so pictures of different sizes cannot be
    // compared.
    if (original.size() != recoloured.size())
        return 0;
    const int width = original.width();
    const int height = original.height();
    // A step of the original still shows when the recoloured picture has at least half of it there.
    const QVector<bool> before = edges(original, 1);
    // With divisor 2 the colour step is 16 and the alpha step 32: a colour step of 40 that shrinks
    // to 20 still counts as kept.
    const QVector<bool> after = edges(recoloured, 2);
    int total = 0;
    int lost = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!before[y * width + x])
                continue;
            ++total;
            // With 10 edges in the original and 3 not found nearby, the result is 0.3.
            lost += edgeNear(after, width, height, x, y) ? 0 : 1;
        }
    }
    return total == 0 ? 0 : double(lost) / total;
}

}
