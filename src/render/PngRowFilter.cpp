// SPDX-License-Identifier: MIT
#include "PngRowFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The loops below are written for the compiler's vector code (each filter a loop of its own, the sums
// without branches), and this file is compiled for it. A 32-bit x86 build may not assume SSE2: there
// they are compiled a second time with it and that copy runs where the processor has it.
#if defined(__GNUC__) && defined(__i386__) && !defined(__SSE2__)
#  define ICONLIB_ROW_FILTER_SSE2_COPY
#endif

namespace {

inline uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// The bytes taken as signed, summed as magnitudes: min(b, -b) is b below 128 and 256 - b above.
inline quint32 signedSum(const uchar *bytes, int size)
{
    quint32 sum = 0;
    for (int i = 0; i < size; ++i)
        sum += std::min(bytes[i], uchar(-bytes[i]));
    return sum;
}

// The row under each of the five filters, into filtered; the index of the one of the smallest signed
// sum (the first of them).
[[gnu::always_inline]] inline int filterRow(const uchar *row, const uchar *up, int size,
                                            std::array<std::vector<uchar>, 5> &filtered)
{
    uchar *sub = filtered[1].data();
    uchar *upper = filtered[2].data();
    uchar *average = filtered[3].data();
    uchar *paethed = filtered[4].data();
    std::memcpy(filtered[0].data(), row, size_t(size));
    for (int i = 0; i < 4; ++i) {
        sub[i] = row[i];
        average[i] = uchar(row[i] - up[i] / 2);
        paethed[i] = uchar(row[i] - up[i]);
    }
    for (int i = 4; i < size; ++i)
        sub[i] = uchar(row[i] - row[i - 4]);
    for (int i = 0; i < size; ++i)
        upper[i] = uchar(row[i] - up[i]);
    for (int i = 4; i < size; ++i)
        average[i] = uchar(row[i] - (row[i - 4] + up[i]) / 2);
    for (int i = 4; i < size; ++i)
        paethed[i] = uchar(row[i] - paeth(row[i - 4], up[i], up[i - 4]));
    int chosen = 0;
    quint32 best = signedSum(filtered[0].data(), size);
    for (int filter = 1; filter < 5; ++filter) {
        const quint32 sum = signedSum(filtered[filter].data(), size);
        if (sum < best) {
            best = sum;
            chosen = filter;
        }
    }
    return chosen;
}

int filterRowPlain(const uchar *row, const uchar *up, int size, std::array<std::vector<uchar>, 5> &filtered)
{
    return filterRow(row, up, size, filtered);
}

#ifdef ICONLIB_ROW_FILTER_SSE2_COPY
__attribute__((target("sse2"))) int filterRowSse2(const uchar *row, const uchar *up, int size,
                                                  std::array<std::vector<uchar>, 5> &filtered)
{
    return filterRow(row, up, size, filtered);
}

bool processorHasSse2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
#endif

int chooseFilter(const uchar *row, const uchar *up, int size, std::array<std::vector<uchar>, 5> &filtered)
{
#ifdef ICONLIB_ROW_FILTER_SSE2_COPY
    static const bool sse2 = processorHasSse2();
    if (sse2)
        return filterRowSse2(row, up, size, filtered);
#endif
    return filterRowPlain(row, up, size, filtered);
}

bool allZero(const uchar *bytes, int size)
{
    uchar any = 0;
    for (int i = 0; i < size; ++i)
        any |= bytes[i];
    return any == 0;
}

}

void PngRowFilter::start(int rowBytes)
{
    m_rowBytes = rowBytes;
    for (std::vector<uchar> &filtered : m_filtered)
        filtered.resize(size_t(rowBytes));
}

void PngRowFilter::append(const uchar *row, const uchar *up, std::vector<uchar> &out)
{
    const int size = m_rowBytes;
    // Without the search where its answer is known: a transparent row is all zero unfiltered (None,
    // the first filter of sum zero), and a row that repeats the one above is all zero under Up (the
    // only one of sum zero then).
    const bool zero = allZero(row, size);
    if (zero || std::memcmp(row, up, size_t(size)) == 0) {
        out.push_back(zero ? 0 : 2);
        out.insert(out.end(), size_t(size), uchar(0));
        return;
    }
    const int chosen = chooseFilter(row, up, size, m_filtered);
    out.push_back(uchar(chosen));
    out.insert(out.end(), m_filtered[size_t(chosen)].begin(), m_filtered[size_t(chosen)].begin() + size);
}

void PngRowFilter::trim(size_t keptBytes)
{
    for (std::vector<uchar> &filtered : m_filtered)
        if (filtered.capacity() > keptBytes)
            std::vector<uchar>().swap(filtered);
}
