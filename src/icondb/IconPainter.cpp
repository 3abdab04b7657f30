/*
 * Draws an SVG document into a transparent image and saves it as a picture file. A null image
 * stands for failure: paint returns it for a refused size or a failed allocation, and paintToFile
 * then saves nothing.
 */
#include "IconPainter.h"

#include "PngCacheFile.h"
#include "SvgRenderFilter.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

bool processHasFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

bool canPaint(int width, int height)
{
    // Widened before multiplying: 65536 x 65536 is 2^32, which overflows a 32-bit int.
    return width > 0 && height > 0 && qint64(width) * height <= IconPainter::kMaxPixels;
}

}

bool IconPainter::paintToFile(const QDomDocument &icon, int width, int height, const QString &path)
{
    const QImage image = paint(icon, width, height);
    return !image.isNull() && PngCacheFile::save(image, path);
}

QImage IconPainter::paint(const QDomDocument &icon, int width, int height)
{
    if (!canPaint(width, height))
        return QImage();
    QSvgRenderer renderer(SvgRenderFilter::renderable(icon, processHasFonts()).toByteArray(1));
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // Drawing has to be finished before the image is handed out.
    painter.end();
    return image;
}
