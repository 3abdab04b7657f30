// SPDX-License-Identifier: MIT
#include "SvgDrawCost.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace {

// Cost units per shape and per path element handed to the engine, and per pixel covered by brush
// (measured on the raster engine at 16x16 to 1024x1024: about 0.5-1 ns per pixel for solid colour,
// 2 for a linear gradient or any translucency, 5-7 for a radial gradient, 3 for strokes).
constexpr double kPerShape = 4000;
constexpr double kPerPathElement = 50;
constexpr double kPerTextItem = 20000;
constexpr double kPerSourcePixel = 1;
constexpr double kSolid = 1;
constexpr double kLinearGradient = 2.5;
constexpr double kRadialGradient = 6;
constexpr double kTexture = 4;
constexpr double kTranslucent = 2;
constexpr double kStroke = 3;
constexpr double kPerOutlinePixel = 10;
constexpr double kPerOutlinePixelSquared = 0.04;

// Length of the part of the line from a to b inside the canvas (Liang-Barsky clipping).
double lengthInside(const QPointF &a, const QPointF &b, const QRectF &canvas)
{
    const QPointF d = b - a;
    double enter = 0;
    double leave = 1;
    const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
    const double q[4] = {a.x() - canvas.left(), canvas.right() - a.x(), a.y() - canvas.top(), canvas.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return 0;
        } else if (p[i] < 0) {
            enter = qMax(enter, q[i] / p[i]);
        } else {
            leave = qMin(leave, q[i] / p[i]);
        }
    }
    return leave > enter ? (leave - enter) * std::hypot(d.x(), d.y()) : 0;
}

// Length in pixels, within the canvas, of the lines through a path's points, curves' control points
// included. The rasteriser's work grows with it, and faster than linearly once its cells no longer
// fit its memory pool and it goes over the whole path again for each band of scan lines (measured:
// 50 paths of 200 edges across the canvas took 5.6 s at 256x256, 80 s at 1024x1024).
double outlineLength(const QPainterPath &path, const QRectF &canvas)
{
    double length = 0;
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (!element.isMoveTo())
            length += lengthInside(path.elementAt(i - 1), element, canvas);
    }
    return length;
}

double brushWeight(const QBrush &brush)
{
    switch (brush.style()) {
    case Qt::NoBrush:
        return 0;
    case Qt::LinearGradientPattern:
        return kLinearGradient;
    case Qt::RadialGradientPattern:
    case Qt::ConicalGradientPattern:
        return kRadialGradient;
    case Qt::TexturePattern:
        return kTexture;
    default:
        return brush.color().alpha() < 255 ? kSolid + kTranslucent : kSolid;
    }
}

// Sees every shape the renderer draws, in the painter's state at that moment, and adds up its cost.
// It claims every feature so that the painter hands over shapes and state as they are instead of
// emulating gradients or opacity by drawing into pictures of its own.
class CostEngine : public QPaintEngine
{
public:
    explicit CostEngine(const QSize &size) : QPaintEngine(AllFeatures), m_canvas(QPointF(0, 0), QSizeF(size)) { }

    SvgDrawCost::Estimate estimate() const { return m_estimate; }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override { }
    Type type() const override { return User; }

    void drawPath(const QPainterPath &path) override
    {
        const QPainterPath mapped = painter()->transform().map(path);
        m_estimate.shapes += kPerShape + kPerPathElement * path.elementCount();
        const double outline = outlineLength(mapped, m_canvas);
        m_estimate.outlines += kPerOutlinePixel * outline;
        m_estimate.pixels += kPerOutlinePixelSquared * outline * outline;
        const double area = coveredArea(mapped.controlPointRect());
        m_estimate.pixels += area * withOpacity(brushWeight(painter()->brush()));
        const QPen pen = painter()->pen();
        if (pen.style() == Qt::NoPen || pen.brush().style() == Qt::NoBrush)
            return;
        const double width = pen.isCosmetic() ? qMax(1.0, pen.widthF()) : qMax(1.0, pen.widthF() * scaleOf());
        const QRectF bounds = mapped.controlPointRect().adjusted(-width, -width, width, width);
        m_estimate.shapes += kPerPathElement * path.elementCount();
        m_estimate.pixels += qMin(coveredArea(bounds), outline * width) * withOpacity(kStroke);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QVector<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        drawPath(path);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            drawPath(path);
        }
    }

    void drawImage(const QRectF &target, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
    {
        drawPicture(target, image.size());
    }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &) override
    {
        drawPicture(target, pixmap.size());
    }

    void drawTiledPixmap(const QRectF &target, const QPixmap &pixmap, const QPointF &) override
    {
        drawPicture(target, pixmap.size());
    }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        m_estimate.shapes += kPerTextItem;
        m_estimate.pixels += coveredArea(painter()->transform().mapRect(box)) * withOpacity(kStroke);
    }

private:
    void drawPicture(const QRectF &target, const QSize &source)
    {
        m_estimate.shapes += kPerShape + kPerSourcePixel * source.width() * source.height();
        m_estimate.pixels += coveredArea(painter()->transform().mapRect(target)) * withOpacity(kTexture);
    }

    double coveredArea(const QRectF &deviceRect) const
    {
        const QRectF covered = deviceRect.intersected(m_canvas);
        return covered.width() * covered.height();
    }

    double withOpacity(double weight) const
    {
        return weight > 0 && painter()->opacity() < 1 ? weight + kTranslucent : weight;
    }

    double scaleOf() const { return std::sqrt(std::abs(painter()->transform().determinant())); }

    QRectF m_canvas;
    SvgDrawCost::Estimate m_estimate;
};

// A canvas with the metrics of a picture of the same size, so the renderer lays the document out as it
// would there, and with no pixels.
class CostDevice : public QPaintDevice
{
public:
    explicit CostDevice(const QSize &size) : m_size(size), m_engine(size), m_like(1, 1, QImage::Format_ARGB32) { }

    QPaintEngine *paintEngine() const override { return &m_engine; }
    SvgDrawCost::Estimate estimate() const { return m_engine.estimate(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_like.logicalDpiX());
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_like.logicalDpiY());
        case PdmNumColors:
            return m_like.colorCount();
        case PdmDepth:
            return m_like.depth();
        case PdmDpiX:
            return m_like.logicalDpiX();
        case PdmDpiY:
            return m_like.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like.physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable CostEngine m_engine;
    QImage m_like;
};

}

SvgDrawCost::Estimate SvgDrawCost::of(QSvgRenderer &renderer, const QSize &size)
{
    CostDevice device(size);
    QPainter painter(&device);
    renderer.render(&painter);
    painter.end();
    return device.estimate();
}

double SvgDrawCost::budget(const QSize &size)
{
    return kBudget + kPerPicturePixel * size.width() * size.height();
}

// At scale s the estimate is shapes + s * outlines + s * s * pixels; the largest s within the budget is
// the positive root of that quadratic.
double SvgDrawCost::fittingScale(const Estimate &estimate, const QSize &size)
{
    const double limit = budget(size);
    if (estimate.total() <= limit)
        return 1;
    if (estimate.shapes >= limit)
        return 0;
    const double room = limit - estimate.shapes;
    if (estimate.pixels <= 0)
        return room / estimate.outlines;
    const double b = estimate.outlines;
    return (std::sqrt(b * b + 4 * estimate.pixels * room) - b) / (2 * estimate.pixels);
}
