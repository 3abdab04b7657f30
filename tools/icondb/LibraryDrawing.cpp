// SPDX-License-Identifier: MIT
#include "LibraryDrawing.h"

#include "IconPainter.h"
#include "IconRecolouring.h"
#include "PngEncoder.h"
#include "SvgRenderFilter.h"

#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace LibraryDrawing {

// Draws and measures icons for the commands. The recoloured and the original picture take the same
// path through IconPainter and differ only in the fill passed, so comparing them shows what
// recolouring does.
QImage recoloured(const QByteArray &svg, IconStyle style, const QSize &size, Text text)
{
    return IconPainter::paint(svg, IconRecolouring::pathFill(style), text == Text::Drawn, size.width(), size.height());
}

QImage original(const QByteArray &svg, const QSize &size, Text text)
{
    return IconPainter::paint(svg, QString(), text == Text::Drawn, size.width(), size.height());
}

QByteArray png(const QImage &picture)
{
    return PngEncoder::encode(picture);
}

QSizeF proportions(const QByteArray &svg)
{
    QXmlStreamReader document(SvgRenderFilter::renderable(svg, QString(), false));
    QSvgRenderer renderer;
    renderer.load(&document);
    // Qt takes width and height for the view box when the document gives none.
    const QSizeF box = renderer.viewBoxF().size();
    // One side of zero is enough to count as no proportions.
    return box.width() > 0 && box.height() > 0 ? box : QSizeF();
}

QSize fitted(const QByteArray &svg, int side)
{
    const QSizeF box = proportions(svg);
    if (box.isEmpty())
        return QSize(side, side);
    // A 200x100 box in a side of 64 gives 64x32. A 1000x1 box in 24 would round to a height of 0,
    // so each side is kept at 1 or more.
    return box.scaled(side, side, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

}
