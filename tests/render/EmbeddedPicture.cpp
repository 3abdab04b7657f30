// SPDX-License-Identifier: MIT
#include "EmbeddedPicture.h"

#include <QBuffer>

// Makes test pictures in memory: a red image is encoded through a buffer into a byte array, which
// can then be wrapped as base64 text in an SVG image element.
QByteArray EmbeddedPicture::bytes(const char *format, int width, int height, QImage::Format pixels)
{
    QImage image(width, height, pixels);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray EmbeddedPicture::element(const QByteArray &attributes, const QByteArray &mimeType, const QByteArray &bytes)
{
    return "<image " + attributes + " xlink:href=\"data:" + mimeType + ";base64," + bytes.toBase64() + "\"/>";
}
