// SPDX-License-Identifier: MIT
#include "DomAttributeWalk.h"

#include <QDomElement>

// Walks siblings instead of indexing childNodes(): every childNodes() call builds a new list, which
// made the walk quadratic in the number of children (measured: 30000 paths in one group, 15 s).
void DomAttributeWalk::setAttributeRecursive(QDomElement &element, const QString &tag, const QString &attribute,
                                             const QString &value)
{
    if (element.tagName().compare(tag, Qt::CaseSensitive) == 0)
        element.setAttribute(attribute, value);
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement()) {
            QDomElement childElement = child.toElement();
            setAttributeRecursive(childElement, tag, attribute, value);
        }
    }
}
