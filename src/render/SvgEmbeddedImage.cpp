// SPDX-License-Identifier: MIT
#include "SvgEmbeddedImage.h"

#include <QBuffer>
#include <QImageReader>
#include <QString>

// The renderer decodes what follows the last "base64," of an address that starts with "data".
qint64 SvgEmbeddedImage::pixels(const QStringRef &reference)
{
    const QStringRef address = reference.trimmed();
    const int start = address.lastIndexOf(QLatin1String("base64,"));
    if (!address.startsWith(QLatin1String("data")) || start < 0)
        return -1;
    QByteArray bytes = QByteArray::fromBase64(address.mid(start + 7).toLatin1());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    static const QList<QByteArray> kRasterFormats = {"png", "jpeg", "jpg", "gif", "bmp"};
    if (!kRasterFormats.contains(reader.format()))
        return -1;
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    // The format the picture decodes to, or Invalid where the reader tells it only by decoding.
    const QImage::Format decoded = reader.imageFormat();
    const bool alpha = decoded == QImage::Format_ARGB32 || decoded == QImage::Format_Invalid;
    return size.isValid() && pixels <= (alpha ? kMaxAlphaPixels : kMaxPixels) ? pixels : -1;
}
