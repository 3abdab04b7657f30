// SPDX-License-Identifier: MIT
#include "SvgNames.h"

#include <QDomElement>
#include <QDomNamedNodeMap>

QString SvgNames::localName(const QDomElement &element)
{
    const QString name = element.tagName();
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

bool SvgNames::isReference(const QString &attributeName)
{
    return attributeName.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0
            || attributeName.endsWith(QLatin1String(":href"), Qt::CaseInsensitive);
}

QStringList SvgNames::references(const QDomElement &element)
{
    QStringList values;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (isReference(attribute.name()))
            values << attribute.value();
    }
    return values;
}
