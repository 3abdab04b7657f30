// SPDX-License-Identifier: MIT
#include "IconPainter.h"

#include "IconRecolouring.h"
#include "ReusePool.h"
#include "SvgDrawCost.h"
#include "SvgRenderFilter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <atomic>
#include <mutex>
#include <new>

namespace {

// Pictures up to this size are drawn into a picture kept for the next request (ReusePool), so that a
// miss does not hand its largest buffer back to the heap every time (256 KiB at 256x256).
const qint64 kReusedPixels = 256 * 256;

std::atomic<int> g_drawingsInProgress{0};
std::mutex g_observerMutex;
std::function<void(int)> g_observer;
std::atomic<bool> g_observed{false};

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

// A picture kept for the next drawing of a small size.
struct KeptCanvas
{
    QImage image;
};

// The kept picture as one of size, cleared to transparent; a new one when an earlier answer still
// holds it.
QImage &cleared(QImage &kept, const QSize &size)
{
    if (kept.size() != size || !kept.isDetached())
        kept = QImage(size, QImage::Format_ARGB32);
    if (!kept.isNull())
        kept.fill(Qt::transparent);
    return kept;
}

void observeDrawing(int inProgress)
{
    if (!g_observed.load())
        return;
    std::function<void(int)> observer;
    {
        const std::lock_guard<std::mutex> lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(inProgress);
}

// Counts a drawing while it runs, also when it ends in an exception.
struct DrawingInProgress
{
    DrawingInProgress() : count(++g_drawingsInProgress) { }
    ~DrawingInProgress() { --g_drawingsInProgress; }
    const int count;
};

// Draws the whole document over a transparent picture of size.
QImage drawn(QSvgRenderer &renderer, const QSize &size)
{
    const bool reused = qint64(size.width()) * size.height() <= kReusedPixels;
    const ReusePool<KeptCanvas>::Lease canvas = ReusePool<KeptCanvas>::take();
    QImage own;
    QImage &image = reused ? cleared(canvas->image, size) : (own = transparentPicture(size));
    if (image.isNull())
        return QImage();
    const DrawingInProgress inProgress;
    observeDrawing(inProgress.count);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// The picture scaled smoothly to size by the painter: QImage::scaled hands a large picture to Qt's
// thread pool and waits for it, for ever where no thread can be started (a 32-bit host short of
// address space). Null when no picture can be allocated.
QImage scaledTo(const QImage &small, const QSize &size)
{
    QImage image = transparentPicture(size);
    if (image.isNull() || small.isNull())
        return QImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(), size), small);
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
    return scaledTo(drawn(renderer, reduced), size);
}

QImage paintWithinBudget(const QByteArray &svg, const QString &pathFill, bool drawText, const QSize &size)
{
    // Pictures are drawn on many request threads at once. Text needs Qt's font code, which a process
    // with a GUI application shares between threads: there, one picture is drawn at a time.
    static std::mutex fontMutex;
    const bool withText = drawText && processHasFonts();
    std::unique_lock<std::mutex> fontLock(fontMutex, std::defer_lock);
    if (withText)
        fontLock.lock();
    QXmlStreamReader document(SvgRenderFilter::renderable(svg, pathFill, withText));
    QSvgRenderer renderer;
    renderer.load(&document);
    return drawnWithinBudget(renderer, size);
}

}

QImage IconPainter::paint(const QByteArray &svg, IconStyle style, int width, int height)
{
    return paint(svg, IconRecolouring::pathFill(style), true, width, height);
}

QImage IconPainter::paint(const QByteArray &svg, const QString &pathFill, bool drawText, int width, int height)
{
    if (!canPaint(width, height))
        return QImage();
    // Short of memory (a 32-bit host), a buffer of the pass or of Qt throws: nothing is drawn, as for
    // a picture that cannot be allocated.
    try {
        return paintWithinBudget(svg, pathFill, drawText, QSize(width, height));
    } catch (const std::bad_alloc &) {
        return QImage();
    }
}

void IconPainter::setDrawingObserver(std::function<void(int)> observer)
{
    const std::lock_guard<std::mutex> lock(g_observerMutex);
    g_observed = bool(observer);
    g_observer = std::move(observer);
}
