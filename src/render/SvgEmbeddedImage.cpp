// SPDX-License-Identifier: MIT
#include "SvgEmbeddedImage.h"

#include "SvgNames.h"

#include <QBuffer>
#include <QDomElement>
#include <QImageReader>

#include <algorithm>

namespace {

// The renderer decodes what follows the last "base64," of an address that starts with "data".
bool isAllowedPicture(const QString &reference)
{
    const QString address = reference.trimmed();
    const int start = address.lastIndexOf(QLatin1String("base64,"));
    if (!address.startsWith(QLatin1String("data")) || start < 0)
        return false;
    QByteArray bytes = QByteArray::fromBase64(address.mid(start + 7).toLatin1());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    static const QList<QByteArray> kRasterFormats = {"png", "jpeg", "jpg", "gif", "bmp"};
    if (!kRasterFormats.contains(reader.format()))
        return false;
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() <= SvgEmbeddedImage::kMaxPixels;
}

}

bool SvgEmbeddedImage::isAllowed(const QDomElement &image)
{
    const QStringList references = SvgNames::references(image);
    return !references.isEmpty() && std::all_of(references.cbegin(), references.cend(), isAllowedPicture);
}
