// SPDX-License-Identifier: MIT
#pragma once

#include <QDomDocument>

// Makes the copy of an icon document that the renderer is given: the root element's tree and nothing
// that would make the renderer read files, draw text where no fonts can be loaded, or work without
// bound.
class SvgRenderFilter
{
public:
    // A new document holding a copy of the root element of icon, without:
    // - the document type declaration and everything outside the root (processing instructions there
    //   and inside make the renderer read style sheets from files);
    // - entity references left unexpanded;
    // - <image> elements that SvgEmbeddedImage does not allow;
    // - when drawText is false, every text-bearing element with its content: the renderer's text
    //   layout needs the font database of a QGuiApplication and crashes the process without one.
    // An empty document when what is left exceeds SvgDrawBudget, or when the root itself is removed.
    static QDomDocument renderable(const QDomDocument &icon, bool drawText);
};
