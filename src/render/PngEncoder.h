// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

class QImage;

// Encodes drawn pictures as PNG, in memory. A picture of at most 256 distinct colours (every icon
// drawn in one colour on transparent) and enough pixels for its palette becomes a palette image whose palette
// carries the alpha values: the same pixels, written in a fraction of the time and smaller. Other
// pictures are written as 8-bit RGBA. Where the build has libdeflate, the PNG is written here at a
// level chosen for speed, with each thread's compressor and buffers kept for its next picture;
// otherwise Qt's writer writes it.
class PngEncoder
{
public:
    // Empty for a null image. Pictures in premultiplied formats are written as their straight colours.
    static QByteArray encode(const QImage &image);
};
