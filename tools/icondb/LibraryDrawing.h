// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// The library's own drawing of an icon's SVG bytes, as the tool uses it: every command that shows or
// judges a picture draws it here, so that what the tool reports is what hosts get.
namespace LibraryDrawing {

// Whether <text> is drawn. Only a process with a QGuiApplication can draw text at all; without one
// (every host without Qt) it is always left out.
enum class Text
{
    Left,
    Drawn
};

// The picture a host gets in style, at size (null where the library would write none).
QImage recoloured(const QByteArray &svg, IconStyle style, const QSize &size, Text text);
// The icon in its own colours, through the same input limits, filter and painter.
QImage original(const QByteArray &svg, const QSize &size, Text text);
// The picture as PNG bytes, encoded as the library encodes its cache files; empty when it cannot be.
QByteArray png(const QImage &picture);
// The icon's own proportions: its viewBox, else its width and height; empty when it has neither.
QSizeF proportions(const QByteArray &svg);
// The icon's own proportions fitted into a square of side, as a host asks for its own sizes.
QSize fitted(const QByteArray &svg, int side);

}
