// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>

// A picture size on the command line: "64" is 64x64, "64x48" is 64 wide and 48 high, as hosts ask.
class SizeArgument
{
public:
    // False for other text, a side of 0, or more than the library's kMaxPixels pixels.
    static bool read(const QString &text, QSize *size);
    // The error for text that read() refuses.
    static QString problem(const QString &text);
};
