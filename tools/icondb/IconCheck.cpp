// SPDX-License-Identifier: MIT
#include "IconCheck.h"

#include "IconPainter.h"
#include "IconRecolouring.h"
#include "SvgDrawBudget.h"
#include "SvgInputLimits.h"
#include "SvgNames.h"
#include "SvgRenderFilter.h"

#include <QDomDocument>
#include <QDomElement>
#include <QImage>
#include <QMap>
#include <QXmlStreamReader>

namespace {

// Size of the test drawing that tells whether anything is drawn at all.
constexpr int kProbeSize = 64;

// Elements whose own colour the recolouring keeps: it sets fill on <path> only.
const QStringList kOtherShapes = {QStringLiteral("rect"), QStringLiteral("circle"),   QStringLiteral("ellipse"),
                                  QStringLiteral("line"), QStringLiteral("polyline"), QStringLiteral("polygon")};

// The value the style attribute gives a property; null when it does not set it.
QString styleValue(const QDomElement &element, const QString &name)
{
    const QStringList declarations = element.attribute(QStringLiteral("style")).split(QLatin1Char(';'));
    for (const QString &declaration : declarations) {
        const int colon = declaration.indexOf(QLatin1Char(':'));
        if (colon > 0 && declaration.left(colon).trimmed() == name)
            return declaration.mid(colon + 1).trimmed();
    }
    return QString();
}

// The value of a presentation property: the style attribute's, else the attribute's.
QString property(const QDomElement &element, const QString &name)
{
    const QString fromStyle = styleValue(element, name);
    return fromStyle.isNull() ? element.attribute(name).trimmed() : fromStyle;
}

bool isPaintServer(const QString &paint)
{
    return paint.startsWith(QLatin1String("url("));
}

// Counts, per kind of finding, the elements of a document.
class ElementCensus
{
public:
    // inheritedFill is the fill the element's ancestors give it.
    void visit(const QDomElement &element, bool inDefs, const QString &inheritedFill)
    {
        const QString name = SvgNames::localName(element);
        const QString ownFill = property(element, QStringLiteral("fill"));
        const QString fill = ownFill.isEmpty() ? inheritedFill : ownFill;
        if (kOtherShapes.contains(name))
            ++m_counts[QStringLiteral("<%1> keeps its own colour: only <path> is recoloured").arg(name)];
        if (name == QLatin1String("style"))
            ++m_counts[QStringLiteral("<style>: colours set by its CSS rules stay, except the fill of <path>")];
        if (name == QLatin1String("mask"))
            ++m_counts[QStringLiteral("<mask>: Qt's renderer ignores masks")];
        if (name == QLatin1String("filter"))
            ++m_counts[QStringLiteral("<filter>: Qt's renderer ignores filters")];
        const QString stroke = property(element, QStringLiteral("stroke"));
        if (!stroke.isEmpty() && stroke != QLatin1String("none"))
            ++m_counts[QStringLiteral("stroke keeps its own colour")];
        // The recolouring replaces the fill of <path>, whatever paints it (style, CSS, a gradient).
        const bool fillKept = name != QLatin1String("path");
        if ((fillKept && isPaintServer(ownFill)) || isPaintServer(stroke))
            ++m_counts[QStringLiteral("gradient or pattern paint keeps its own colours")];
        if (name == QLatin1String("path") && fill == QLatin1String("none"))
            ++m_counts[QStringLiteral("<path> with fill=\"none\" is filled by the recolouring: "
                                      "outlines become solid shapes")];
        if (!inDefs && (name == QLatin1String("clipPath") || !property(element, QStringLiteral("clip-path")).isEmpty()))
            ++m_counts[QStringLiteral("clip-path outside <defs>: Qt's renderer draws it unclipped")];
        const bool childrenInDefs = inDefs || name == QLatin1String("defs");
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            visit(child, childrenInDefs, fill);
    }

    void addTo(QVector<IconFinding> *findings) const
    {
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            findings->append({QStringLiteral("%1 (%2 %3)")
                                      .arg(it.key())
                                      .arg(it.value())
                                      .arg(it.value() == 1 ? QStringLiteral("element") : QStringLiteral("elements")),
                              false});
    }

private:
    QMap<QString, int> m_counts;
};

// Why SvgInputLimits refuses the bytes.
QString refusal(const QByteArray &svg)
{
    if (svg.size() > SvgInputLimits::kMaxBytes)
        return QStringLiteral("larger than %1 bytes").arg(SvgInputLimits::kMaxBytes);
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return QStringLiteral("not well-formed (line %1: %2)").arg(reader.lineNumber()).arg(reader.errorString());
    return QStringLiteral("nested deeper than %1 elements").arg(SvgInputLimits::kMaxDepth);
}

bool drawsSomething(const QByteArray &svg)
{
    const QImage image = IconPainter::paint(svg, IconStyle::Light, kProbeSize, kProbeSize);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

IconFinding blank(const QString &reason)
{
    return {QStringLiteral("will be blank: %1").arg(reason), true};
}

}

QVector<IconFinding> IconCheck::inspect(const QByteArray &svg)
{
    if (svg.isEmpty())
        return {blank(QStringLiteral("no image"))};
    if (SvgInputLimits::parseable(svg).isEmpty())
        return {blank(refusal(svg))};
    QDomDocument original;
    original.setContent(SvgInputLimits::parseable(svg), false);
    const QDomElement root = original.documentElement();
    if (SvgNames::localName(root) != QLatin1String("svg"))
        return {blank(QStringLiteral("the root element is <%1>, not <svg>").arg(root.tagName()))};
    const QString fill = IconRecolouring::pathFill(IconStyle::Light);
    const QString withText = SvgRenderFilter::renderable(svg, fill, true);
    if (withText.isEmpty())
        return {blank(QStringLiteral("draws more than the renderer's budget allows (%1 elements with <use> "
                                     "references copied in place)")
                              .arg(SvgDrawBudget::kMaxElements))};

    QVector<IconFinding> findings;
    if (!drawsSomething(svg))
        findings.append(blank(QStringLiteral("draws nothing")));
    if (SvgRenderFilter::renderable(svg, fill, false) != withText)
        findings.append({QStringLiteral("<text>: left out in hosts without a Qt GUI application"), false});
    ElementCensus census;
    census.visit(root, false, QString());
    census.addTo(&findings);
    return findings;
}
