// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

#include <functional>

class QByteArray;
class QImage;
class QString;

// Draws an icon's SVG bytes recoloured for a style into a transparent picture in memory; encoding
// (PngEncoder) and where the picture goes are the caller's.
class IconPainter
{
public:
    // Largest picture drawn, in pixels: 4096x4096, 64 MiB of 32-bit pixels, and as much again at most
    // for a picture drawn smaller and scaled up. Larger requests are treated like sizes for which no
    // image can be allocated: a 32-bit host cannot allocate them reliably, and a 64-bit one would hand
    // gigabytes to a single icon.
    static constexpr int kMaxPixels = 4096 * 4096;

    // Renders the bytes as SvgRenderFilter leaves them for the style, over the whole of a width x
    // height ARGB32 picture cleared to transparent. Text is drawn only when the process has a
    // QGuiApplication. A document that SvgDrawCost finds too expensive at that size is drawn at the
    // largest size within its budget and scaled up smoothly (transparent when even its shapes alone
    // exceed the budget). A null image for a size that is not positive or exceeds kMaxPixels, and
    // when memory runs short.
    static QImage paint(const QByteArray &svg, IconStyle style, int width, int height);
    // The same drawing with the filter's own choices, for tools that show an icon as it is: each
    // <path> given pathFill (an empty one keeps the icon's fills), text drawn only when drawText and
    // the process has a QGuiApplication.
    static QImage paint(const QByteArray &svg, const QString &pathFill, bool drawText, int width, int height);

    // For tests: called on the drawing thread while a picture is drawn, with the number of pictures
    // being drawn at that moment in the process (this one included). Empty by default.
    static void setDrawingObserver(std::function<void(int drawingsInProgress)> observer);
};
