#include "PngCacheFile.h"

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

bool PngCacheFile::save(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!image.save(&file, format.constData()))
        return false;
    // Another writer may have put its complete picture under path first. Windows refuses to rename
    // over a file while a reader holds it open; that picture is as good as this one.
    return file.commit() || QFileInfo::exists(path);
}
