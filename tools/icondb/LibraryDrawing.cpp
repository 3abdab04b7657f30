// SPDX-License-Identifier: MIT
#include "LibraryDrawing.h"

#include "IconPainter.h"
#include "IconRecolouring.h"
#include "PngEncoder.h"
#include "SvgInputLimits.h"
#include "SvgRenderFilter.h"

#include <QDomDocument>
#include <QSvgRenderer>

namespace LibraryDrawing {

namespace {

QImage painted(const QDomDocument &document, const QSize &size, Text text)
{
    const QDomDocument drawn = text == Text::Drawn ? document : SvgRenderFilter::renderable(document, false);
    return IconPainter::paint(drawn, size.width(), size.height());
}

}

QImage recoloured(const QByteArray &svg, IconStyle style, const QSize &size, Text text)
{
    return painted(IconRecolouring::recoloured(svg, style), size, text);
}

QImage original(const QByteArray &svg, const QSize &size, Text text)
{
    QDomDocument document;
    document.setContent(SvgInputLimits::parseable(svg), false);
    return painted(document, size, text);
}

QByteArray png(const QImage &picture)
{
    return PngEncoder::encode(picture);
}

QSize fitted(const QByteArray &svg, int side)
{
    const QDomDocument document =
            SvgRenderFilter::renderable(IconRecolouring::recoloured(svg, IconStyle::Light), false);
    const QSizeF box = QSvgRenderer(document.toByteArray(1)).viewBoxF().size();
    if (box.width() <= 0 || box.height() <= 0)
        return QSize(side, side);
    return box.scaled(side, side, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

}
