// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Makes the document that the renderer is given for an icon's SVG bytes, in one streaming pass over
// them: within SvgInputLimits, recoloured, and without anything that would make the renderer read
// files, draw text where no fonts can be loaded, or work without bound.
class SvgRenderFilter
{
public:
    // The root element's tree of the bytes SvgInputLimits accepts, each <path> given pathFill as its
    // fill (IconRecolouring; an empty pathFill leaves fills as they are), without:
    // - the document type declaration, comments and everything outside the root (processing
    //   instructions there and inside make the renderer read style sheets from files);
    // - entity references left unexpanded, and text of white space alone;
    // - <image> elements other than SvgEmbeddedImage's pictures, and all <image> elements when their
    //   pictures together exceed SvgEmbeddedImage::kMaxTotalPixels;
    // - an editor's private data, which the renderer ignores: <metadata> and the elements and
    //   attributes of the common editors' own prefixes (e.g. "inkscape:", "sodipodi:");
    // - when drawText is false, every text-bearing element with its content: the renderer's text
    //   layout needs the font database of a QGuiApplication and crashes the process without one.
    // Empty when the bytes are refused, when what is left exceeds SvgDrawBudget, or when the root
    // itself is removed. The text is for a QXmlStreamReader (it has no encoding declaration).
    static QString renderable(const QByteArray &svg, const QString &pathFill, bool drawText);
};
