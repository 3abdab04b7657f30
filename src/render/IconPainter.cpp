// SPDX-License-Identifier: MIT
#include "IconPainter.h"

#include "PngCacheFile.h"
#include "SvgDrawCost.h"
#include "SvgRenderFilter.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

namespace {

bool processHasFonts()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

bool canPaint(int width, int height)
{
    return width > 0 && height > 0 && qint64(width) * height <= IconPainter::kMaxPixels;
}

// A null picture when none can be allocated.
QImage transparentPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

// Draws the whole document over a transparent picture of size.
QImage drawn(QSvgRenderer &renderer, const QSize &size)
{
    QImage image = transparentPicture(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// The picture within the drawing budget: drawn at size, or smaller and scaled up to size.
QImage drawnWithinBudget(QSvgRenderer &renderer, const QSize &size)
{
    const double scale = SvgDrawCost::fittingScale(SvgDrawCost::of(renderer, size), size);
    if (scale >= 1)
        return drawn(renderer, size);
    if (scale <= 0)
        return transparentPicture(size);
    const QSize reduced(qMax(1, int(size.width() * scale)), qMax(1, int(size.height() * scale)));
    const QImage small = drawn(renderer, reduced);
    return small.isNull() ? small : small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
    // Pictures are drawn on many request threads at once. Text needs Qt's font code, which a process
    // with a GUI application shares between threads: there, one picture is drawn at a time.
    static std::mutex fontMutex;
    const bool withText = processHasFonts();
    std::unique_lock<std::mutex> fontLock(fontMutex, std::defer_lock);
    if (withText)
        fontLock.lock();
    QSvgRenderer renderer(SvgRenderFilter::renderable(icon, withText).toByteArray(1));
    return drawnWithinBudget(renderer, QSize(width, height));
}
