// SPDX-License-Identifier: MIT
#include "PngCacheFile.h"

#include "CheckedSaveFile.h"
#include "IconLibLog.h"
#include "PngEncoder.h"

#include <QImage>

bool PngCacheFile::save(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    const QByteArray png = PngEncoder::encode(image);
    if (png.isEmpty()) {
        qCWarning(lcIconLib).noquote() << "cannot encode picture" << path;
        return false;
    }
    QString error;
    if (!CheckedSaveFile::write(path, png, &error, CheckedSaveFile::Durability::Unsynced)) {
        qCWarning(lcIconLib).noquote() << "picture not cached:" << path + QStringLiteral(":") << error;
        return false;
    }
    return true;
}
