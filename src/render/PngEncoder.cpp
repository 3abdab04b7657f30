#include "PngEncoder.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QVector>

namespace {

// zlib level 1 through QImage's quality scale (quality 80..89): palette pictures compress well at any
// level, and level 1 writes them several times faster than the default.
const int kPaletteQuality = 80;
const int kMaxPaletteColours = 256;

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
    return palette.isNull() ? write(argb, -1) : write(palette, kPaletteQuality);
}
