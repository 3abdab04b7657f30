// SPDX-License-Identifier: MIT
#pragma once

class QDomElement;

// Bounds the work of drawing a document. The renderer draws the target of every <use> element again at
// each use, so a few kilobytes of nested or repeated references can demand millions of shapes (measured:
// 86 KB of references to a group took 9.6 s to draw at 64x48). The budget counts the document as if
// every reference were copied in place.
class SvgDrawBudget
{
public:
    // Elements drawn once every reference is copied in place; real icons have a few hundred.
    static constexpr int kMaxElements = 10000;
    // Characters of attribute values and text in those elements (path data dominates the drawing time).
    static constexpr int kMaxCharacters = 4 * 1024 * 1024;
    // Nesting levels plus references followed to reach an element; a reference cycle never ends and so
    // always exceeds it.
    static constexpr int kMaxDepth = 64;

    // True when the tree under root, with references copied in place, stays within all three limits.
    static bool allows(const QDomElement &root);
};
