// SPDX-License-Identifier: MIT
#include "SvgNames.h"

#include <QDomElement>

QString SvgNames::localName(const QDomElement &element)
{
    const QString name = element.tagName();
    // Without a colon lastIndexOf() gives -1, so mid(0) returns the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

bool SvgNames::isReference(const QStringRef &attributeName)
{
    // The suffix test accepts "xlink:href" and other prefixes.
    return attributeName.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0
            || attributeName.endsWith(QLatin1String(":href"), Qt::CaseInsensitive);
}
