// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

class QImage;

// Encodes cache pictures as PNG. A picture of at most 256 distinct colours (every icon drawn in one
// colour on transparent) and enough pixels for its palette becomes a palette image whose palette
// carries the alpha values: the same pixels, written in a fraction of the time and smaller. Other
// pictures are written as 32-bit pictures at Qt's default compression.
class PngEncoder
{
public:
    // Empty for a null image.
    static QByteArray encode(const QImage &image);
};
