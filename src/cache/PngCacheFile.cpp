// SPDX-License-Identifier: MIT
#include "PngCacheFile.h"

#include "CheckedSaveFile.h"
#include "IconLibLog.h"
#include "IconPainter.h"
#include "PictureFolders.h"
#include "PngEncoder.h"

#include <QFileInfo>
#include <QImage>

namespace {

// Writes png to path; when the picture folder is gone (removed from outside, or by a host of an
// earlier library version that does not honour claims), makes it again and writes once more. Any other
// missing folder is a setup fault that stays one.
bool write(const QString &path, const QByteArray &png, QString *error)
{
    if (CheckedSaveFile::write(path, png, error, CheckedSaveFile::Durability::Unsynced))
        return true;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return !folder.exists() && PictureFolders::remake(folder.filePath())
            && CheckedSaveFile::write(path, png, error, CheckedSaveFile::Durability::Unsynced);
}

}

bool PngCacheFile::draw(const QByteArray &svg, IconStyle style, int width, int height, const QString &path)
{
    const QImage image = IconPainter::paint(svg, style, width, height);
    return !image.isNull() && save(image, path);
}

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
    if (!write(path, png, &error)) {
        qCWarning(lcIconLib).noquote() << "picture not cached:" << path + QStringLiteral(":") << error;
        return false;
    }
    return true;
}
