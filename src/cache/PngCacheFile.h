// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

class QByteArray;
class QImage;
class QString;

// Writes pictures into the icon cache. Cache hits take no lock and cache files are never rewritten,
// so a file must appear under its final name complete or not at all.
class PngCacheFile
{
public:
    // Draws svg for style at width x height (IconPainter) and saves the picture to path. False, with
    // nothing written, where the painter draws nothing (a size it does not draw, memory short) and
    // when saving fails.
    static bool draw(const QByteArray &svg, IconStyle style, int width, int height, const QString &path);
    // Writes image as PNG (PngEncoder) to a temporary file beside path and renames it to path once
    // it is complete (CheckedSaveFile); a failure leaves nothing under path and logs a warning.
    // False for a null image or when encoding, writing or renaming fails.
    static bool save(const QImage &image, const QString &path);
};
