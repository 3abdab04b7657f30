// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <functional>

class QXmlStreamReader;

// What an icon's SVG bytes must satisfy before anything is made of them. Icons may come from a
// downloaded database, so the renderer must never see input that could exhaust the host's stack or
// time: recursive code (the recolouring pass, the renderer) runs as deep as the document nests, and
// host threads may have small stacks (1 MiB on Windows).
class SvgInputLimits
{
public:
    // Icons are a few kilobytes; a megabyte leaves room for embedded pictures.
    static constexpr int kMaxBytes = 1024 * 1024;
    // Measured: parsing and writing a document tree overflow a 1 MiB stack between 700 and 1000
    // levels; real icons nest fewer than 20.
    static constexpr int kMaxDepth = 64;

    // True for empty bytes, and for well-formed XML of at most kMaxBytes that nests elements at most
    // kMaxDepth deep (the root element is level 1). Entities are expanded within the stream reader's
    // own expansion limit; a document that exceeds it is not well-formed.
    static bool accepts(const QByteArray &svg);

    // The bytes to parse: svg when accepted; otherwise, for UTF-8 text of at most kMaxBytes whose root
    // element ends before the bytes do, the bytes up to the end of the root element when those are
    // accepted; otherwise nothing. Stored icons carry such leftovers (NUL padding, text, a second
    // document after "</svg>"); what comes before the root's end must still be well-formed and within
    // the limits.
    static QByteArray parseable(const QByteArray &svg);

    // Reads non-empty bytes once, handing onToken the reader at every token up to and including the
    // end of the root element (namespace processing off). True when parseable() would give bytes:
    // what onToken saw is then the whole document it gives; false otherwise (onToken may have seen
    // a part of it).
    static bool read(const QByteArray &svg, const std::function<void(const QXmlStreamReader &)> &onToken);
};
