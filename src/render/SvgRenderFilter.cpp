// SPDX-License-Identifier: MIT
#include "SvgRenderFilter.h"

#include "SvgDrawBudget.h"
#include "SvgEmbeddedImage.h"
#include "SvgNames.h"

#include <QStringList>

namespace {

// Everything that lays out characters, including elements the renderer ignores today.
bool isTextElement(const QString &localName)
{
    static const QStringList kTextElements = {
            QStringLiteral("text"),     QStringLiteral("textArea"), QStringLiteral("tspan"),
            QStringLiteral("tbreak"),   QStringLiteral("tref"),     QStringLiteral("textPath"),
            QStringLiteral("flowRoot"), QStringLiteral("flowPara"), QStringLiteral("flowSpan"),
    };
    return kTextElements.contains(localName, Qt::CaseInsensitive);
}

bool isRemoved(const QDomNode &node, bool drawText)
{
    if (node.isProcessingInstruction() || node.isEntityReference())
        return true;
    if (!node.isElement())
        return false;
    const QDomElement element = node.toElement();
    const QString name = SvgNames::localName(element);
    if (!drawText && isTextElement(name))
        return true;
    return name == QLatin1String("image") && !SvgEmbeddedImage::isAllowed(element);
}

void prune(QDomElement &element, bool drawText)
{
    QDomNode child = element.firstChild();
    while (!child.isNull()) {
        const QDomNode next = child.nextSibling();
        if (isRemoved(child, drawText)) {
            element.removeChild(child);
        } else if (child.isElement()) {
            QDomElement childElement = child.toElement();
            prune(childElement, drawText);
        }
        child = next;
    }
}

}

QDomDocument SvgRenderFilter::renderable(const QDomDocument &icon, bool drawText)
{
    const QDomElement source = icon.documentElement();
    if (source.isNull() || isRemoved(source, drawText))
        return QDomDocument();
    QDomDocument copy;
    QDomElement root = copy.importNode(source, true).toElement();
    copy.appendChild(root);
    prune(root, drawText);
    return SvgDrawBudget::allows(root) ? copy : QDomDocument();
}
