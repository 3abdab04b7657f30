// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <vector>

// PNG's adaptive filtering of 8-bit RGBA rows: each row goes under the filter that leaves the smallest
// sum of its bytes taken as signed, as libpng chooses for pictures without a palette. Its buffers are
// kept from picture to picture.
class PngRowFilter
{
public:
    // Rows of this many bytes follow.
    void start(int rowBytes);
    // Appends to out the filter byte and the row under that filter; up is the row above (zeros for the
    // first).
    void append(const uchar *row, const uchar *up, std::vector<uchar> &out);
    // Gives buffers larger than keptBytes back to the heap.
    void trim(size_t keptBytes);

private:
    int m_rowBytes = 0;
    std::array<std::vector<uchar>, 5> m_filtered;
};
