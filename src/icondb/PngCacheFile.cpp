#include "PngCacheFile.h"

#include "PngEncoder.h"

#include <QImage>
#include <QSaveFile>

bool PngCacheFile::save(const QImage &image, const QString &path)
{
    const QByteArray png = PngEncoder::encode(image);
    if (png.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(png) != png.size())
        return false;
    return file.commit();
}
