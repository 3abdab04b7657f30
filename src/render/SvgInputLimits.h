// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <functional>

class QXmlStreamReader;

// What an icon's SVG bytes must satisfy before anything is made of them. Icons may come from a
// downloaded database, so the renderer must never see input that could exhaust the host's stack,
// memory or time: recursive code (the recolouring pass, the renderer) runs as deep as the document
// nests, host threads may have small stacks (1 MiB on Windows), and what a document type declaration
// adds to the document is bounded by the XML reader per use, not in sum (100,000 references to an
// entity of 4000 characters in a 296 KB icon expand to 400 million characters: 1.6 GB and seconds for
// one miss; 100,000 elements that take a default attribute value of 4000 characters, 0.8 GB).
class SvgInputLimits
{
public:
    // Icons are a few kilobytes; a megabyte leaves room for embedded pictures.
    static constexpr int kMaxBytes = 1024 * 1024;
    // Measured: parsing and writing a document tree overflow a 1 MiB stack between 700 and 1000
    // levels; real icons nest fewer than 20.
    static constexpr int kMaxDepth = 64;

    // True for empty bytes, and for well-formed XML of at most kMaxBytes that nests elements at most
    // kMaxDepth deep (the root element is level 1) and whose document type declaration adds nothing to
    // the document (declaresContent()).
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

    // Whether the document type declaration of at most kMaxBytes adds to the document: declares an
    // entity (general or parameter, internal or external, used or not), or gives an attribute of an
    // element a default value. Icons need neither, so such bytes are refused: at the declaration, which
    // the reader reports before any reference in the document is expanded, or at the first element
    // that takes a default.
    static bool declaresContent(const QByteArray &svg);
    // Makes reader read icon bytes as these limits do: without namespace processing, and with no entity
    // reference expanded to more characters than it takes itself. References inside the document type
    // declaration are expanded before its entities can be seen; so the reading of a declaration that
    // would grow through them fails at once, and what is read is at most as long as the bytes.
    static void setUp(QXmlStreamReader &reader);
};
