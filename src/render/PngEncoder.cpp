// SPDX-License-Identifier: MIT
#include "PngEncoder.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QVector>

namespace {

// zlib level 3 through QImage's quality scale (quality 60) up to 256x256 pixels, Qt's default level
// above: measured on the Adwaita icons at 16 to 512 pixels, palette pictures are then written several
// times faster than Qt's default encoding and are never more than a quarter larger; lower levels
// sometimes were, and level 3 was at 512 pixels.
const int kSmallPaletteQuality = 60;
const qint64 kSmallPicturePixels = 256 * 256;
const int kMaxPaletteColours = 256;
// The palette costs four bytes a colour (PLTE and tRNS); in a small picture of many alpha steps that
// outweighs what the palette saves, so such a picture needs this many pixels a colour.
const int kMinPixelsPerColour = 48;

// The picture as a palette image of its own colours, or a null image when it has too many.
QImage toPalette(const QImage &image)
{
    QImage indexed(image.size(), QImage::Format_Indexed8);
    QVector<QRgb> palette;
    QHash<QRgb, uchar> indexOf;
    for (int y = 0; y < image.height(); ++y) {
        const auto *source = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *target = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            auto found = indexOf.constFind(source[x]);
            if (found == indexOf.constEnd()) {
                if (palette.size() == kMaxPaletteColours)
                    return QImage();
                found = indexOf.insert(source[x], uchar(palette.size()));
                palette.append(source[x]);
            }
            target[x] = *found;
        }
    }
    indexed.setColorTable(palette);
    return indexed;
}

QByteArray write(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG", quality) ? bytes : QByteArray();
}

}

QByteArray PngEncoder::encode(const QImage &image)
{
    if (image.isNull())
        return QByteArray();
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QImage palette = toPalette(argb);
    const bool paletteWorthIt = !palette.isNull()
            && qint64(argb.width()) * argb.height() >= qint64(kMinPixelsPerColour) * palette.colorCount();
    if (!paletteWorthIt)
        return write(argb, -1);
    return write(palette, qint64(argb.width()) * argb.height() <= kSmallPicturePixels ? kSmallPaletteQuality : -1);
}
