// SPDX-License-Identifier: MIT
#pragma once

class QImage;
class QString;

// Writes pictures into the icon cache. Cache hits take no lock and cache files are never rewritten,
// so a file must appear under its final name complete or not at all.
class PngCacheFile
{
public:
    // Writes image as PNG (PngEncoder) to a temporary file beside path and renames it to path once
    // it is complete (CheckedSaveFile); a failure leaves nothing under path and logs a warning.
    // False for a null image or when encoding, writing or renaming fails.
    static bool save(const QImage &image, const QString &path);
};
