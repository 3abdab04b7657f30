// SPDX-License-Identifier: MIT
#include "IconRecolouring.h"

#include "DomAttributeWalk.h"
#include "SvgInputLimits.h"

#include <QDomElement>

QDomDocument IconRecolouring::recoloured(const QByteArray &svg, IconStyle style)
{
    QDomDocument document;
    document.setContent(SvgInputLimits::parseable(svg), false);
    QDomElement root = document.documentElement();
    const QString colour = style == IconStyle::Light ? QStringLiteral("white") : QStringLiteral("black");
    DomAttributeWalk::setAttributeRecursive(root, QStringLiteral("path"), QStringLiteral("fill"), colour);
    return document;
}
