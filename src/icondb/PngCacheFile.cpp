#include "PngCacheFile.h"

#include "CheckedSaveFile.h"
#include "IconLibLog.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

bool PngCacheFile::save(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!image.save(&buffer, format.constData())) {
        qCWarning(lcIconLib).noquote() << "cannot encode picture" << path;
        return false;
    }
    QString error;
    if (!CheckedSaveFile::write(path, encoded, &error)) {
        qCWarning(lcIconLib).noquote() << "picture not cached:" << path + QStringLiteral(":") << error;
        return false;
    }
    return true;
}
