// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QDomElement;

// Element and attribute names as the renderer reads them. Documents are parsed without namespace
// processing, so names keep their prefix ("svg:text"), while the renderer matches local names.
class SvgNames
{
public:
    // The name without its prefix: "svg:text" gives "text".
    static QString localName(const QDomElement &element);
    // True for attributes that name another resource: "href" with or without a prefix.
    static bool isReference(const QString &attributeName);
    // The values of the element's reference attributes, in attribute order.
    static QStringList references(const QDomElement &element);
};
