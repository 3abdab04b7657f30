// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>
#include <QVector>

class QStringRef;
class QXmlStreamReader;

// Bounds the work of drawing a document. The renderer draws the target of every <use> element again at
// each use, so a few kilobytes of nested or repeated references can demand millions of shapes (measured:
// 86 KB of references to a group took 9.6 s to draw at 64x48). The budget counts the document as if
// every reference were copied in place. It is handed the document the renderer gets while it is written
// for it, and keeps only its outline; one object serves document after
// document (clear()), keeping its memory.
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

    void clear();
    // A token of the document the renderer gets, in document order, with the reader on it: an
    // element's start (with its ids, the references of a <use>, and what its attribute values hold),
    // its end, or its text. picturePixels is what an embedded picture the element draws decodes to.
    void add(const QXmlStreamReader &reader, qint64 picturePixels = 0);

    // True when the document, with references copied in place, stays within all three limits.
    bool allows() const;
    // The pixels of embedded pictures drawn, each reference copied in place counted again; exact while
    // allows() is true.
    qint64 picturePixels() const;

private:
    void startElement(const QXmlStreamReader &reader, qint64 picturePixels);
    // An id already given to an earlier element stays that element's.
    void addId(const QStringRef &id);
    void addUseReference(const QStringRef &reference);

    struct Element
    {
        int firstChild = -1;
        int lastChild = -1;
        int nextSibling = -1;
        qint64 characters = 0;
        qint64 picturePixels = 0;
        int firstReference = 0;
        int referenceEnd = 0;
    };
    struct Walk;

    QVector<Element> m_elements;
    QVector<int> m_open;
    QVector<QString> m_references;
    QHash<QString, int> m_ids;
};
