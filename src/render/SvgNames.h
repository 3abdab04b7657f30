// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringRef>

class QDomElement;

// Element and attribute names as the renderer reads them. Documents are read without namespace
// processing, so names keep their prefix ("svg:text"), while the renderer matches local names.
class SvgNames
{
public:
    // The name without its prefix: "svg:text" gives "text".
    static QString localName(const QDomElement &element);
    // True for attributes that name another resource: "href" with or without a prefix.
    static bool isReference(const QStringRef &attributeName);
};
