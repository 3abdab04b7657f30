// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QDomElement;

// Sets one attribute on every element of a tree that has a given tag name.
class DomAttributeWalk
{
public:
    // Depth first, an element before its children: every element whose tag name equals tag exactly
    // (case-sensitive, prefix included) gets attribute set to value, replacing an existing value.
    // Other attributes, and elements with other tag names, are left as they are; non-element nodes
    // are skipped. A null element does nothing.
    static void setAttributeRecursive(QDomElement &element, const QString &tag, const QString &attribute,
                                      const QString &value);
};
