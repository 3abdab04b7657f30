#pragma once

class QImage;
class QString;

// Writes pictures into the icon cache. Cache hits take no lock and cache files are never rewritten,
// so a file must appear under its final name complete or not at all.
class PngCacheFile
{
public:
    // Writes image to a temporary file beside path and renames it to path once it is complete; a
    // failure leaves nothing under path. The format follows the suffix of path, as QImage::save
    // chooses it. False for a null image or when writing or renaming fails while no file is at path.
    static bool save(const QImage &image, const QString &path);
};
