// SPDX-License-Identifier: MIT
#include "IconSyntax.h"

#include "SvgNames.h"

#include <QDomElement>

namespace {

// Elements whose own colour the recolouring keeps: it sets fill on <path> only.
const QStringList kOtherShapes = {QStringLiteral("rect"), QStringLiteral("circle"),   QStringLiteral("ellipse"),
                                  QStringLiteral("line"), QStringLiteral("polyline"), QStringLiteral("polygon")};

// The value the style attribute gives a property; null when it does not set it.
QString styleValue(const QDomElement &element, const QString &name)
{
    // For "fill: red; stroke:none" the parts are "fill: red" and " stroke:none"; both sides of the
    // colon are trimmed, so asking for "stroke" gives "none".
    const QStringList declarations = element.attribute(QStringLiteral("style")).split(QLatin1Char(';'));
    for (const QString &declaration : declarations) {
        // Only the first colon separates name from value, so later ones stay in the value. A part
        // with no colon, or with nothing before it, is skipped.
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
    // The null result is what tells "not in style" apart: with fill="red" style="stroke:blue" the
    // fill is still found as "red".
    return fromStyle.isNull() ? element.attribute(name).trimmed() : fromStyle;
}

// Matches references such as "url(#g)", by which SVG points at a gradient or pattern.
bool isPaintServer(const QString &paint)
{
    return paint.startsWith(QLatin1String("url("));
}

bool isTranslucent(const QDomElement &element)
{
    for (const char *name : {"opacity", "fill-opacity"}) {
        bool ok = false;
        // A property that is not set gives an empty text, which does not parse and so counts as
        // opaque; "0.5" is translucent, "1" is not.
        const double value = property(element, QLatin1String(name)).toDouble(&ok);
        if (ok && value < 1)
            return true;
    }
    return false;
}

QString plural(int count, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

}

// Walks the whole tree once. The reason methods only read the counters afterwards, so the document
// is not needed again.
IconSyntax::IconSyntax(const QDomElement &root)
{
    visit(root, false, QString());
}

// Counts what one element contributes, then recurses into its children. Two things travel down:
// whether an ancestor is <defs>, and the fill in force, since SVG children inherit fill. In <g
// fill="red"><path/></g> the path is therefore recorded with "red".
void IconSyntax::visit(const QDomElement &element, bool inDefs, const QString &inheritedFill)
{
    const QString name = SvgNames::localName(element);
    // Kept apart from the inherited fill, so that a gradient set on a group can be counted once,
    // at the group, and not again at each shape below it.
    const QString ownFill = property(element, QStringLiteral("fill"));
    const QString fill = ownFill.isEmpty() ? inheritedFill : ownFill;
    const QString stroke = property(element, QStringLiteral("stroke"));
    const bool isPath = name == QLatin1String("path");
    // A shape with fill "none" has no fill colour to keep. An empty fill does count, because SVG
    // paints an unset fill black.
    if (kOtherShapes.contains(name) && fill != QLatin1String("none"))
        ++m_shapes[name];
    // Only the element's own stroke is looked at, so a stroked group adds one, however many
    // children inherit it.
    if (!stroke.isEmpty() && stroke != QLatin1String("none"))
        count(Stroke);
    // A <path> fill is left to the next test. For <g fill="url(#g)"> with two plain paths inside,
    // this adds one for the group and the next test adds two for the paths.
    if ((!isPath && isPaintServer(ownFill)) || isPaintServer(stroke))
        count(PaintServer);
    if (isPath && isPaintServer(fill))
        count(PathGradient);
    if (isPath && fill == QLatin1String("none"))
        count(OutlinePath);
    // Fills are compared as written, and a path with no fill anywhere adds the empty string as a
    // value of its own. Paths in <defs> are left out, as they are not drawn where they stand.
    if (isPath && fill != QLatin1String("none") && !inDefs)
        m_pathFills.insert(fill);
    if (isPath && isTranslucent(element))
        count(TranslucentPath);
    if (name == QLatin1String("style"))
        count(Style);
    if (name == QLatin1String("image"))
        count(Picture);
    if (name == QLatin1String("text"))
        count(Text);
    if (name == QLatin1String("mask"))
        count(Mask);
    if (name == QLatin1String("filter"))
        count(Filter);
    // Counts both the <clipPath> element and each element that refers to one, so a single clip in
    // use outside <defs> gives at least two.
    if (!inDefs && (name == QLatin1String("clipPath") || !property(element, QStringLiteral("clip-path")).isEmpty()))
        count(Clip);
    // Stays true for all descendants once set, and does not apply to the siblings of <defs>.
    const bool childrenInDefs = inDefs || name == QLatin1String("defs");
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        visit(child, childrenInDefs, fill);
}

// QMap::value gives 0 for a feature that was not met, without adding an entry, which keeps this
// method const.
QString IconSyntax::counted(Feature feature, const QString &what) const
{
    return QStringLiteral("%1 (%2)").arg(
            what, plural(m_counts.value(feature), QStringLiteral("element"), QStringLiteral("elements")));
}

// Shapes come first, in the alphabetical order of QMap keys, then the features in a fixed order,
// so the same icon gives the same list each time.
QStringList IconSyntax::colourReasons() const
{
    QStringList reasons;
    for (auto it = m_shapes.cbegin(); it != m_shapes.cend(); ++it)
        reasons << QStringLiteral("<%1> keeps its own colour (%2)")
                           .arg(it.key(), plural(it.value(), QStringLiteral("element"), QStringLiteral("elements")));
    if (m_counts.value(Stroke) > 0)
        reasons << counted(Stroke, QStringLiteral("strokes keep their own colour"));
    if (m_counts.value(PaintServer) > 0)
        reasons << counted(PaintServer, QStringLiteral("gradient or pattern paint outside <path> fills"));
    if (m_counts.value(Picture) > 0)
        reasons << counted(Picture, QStringLiteral("<image> pictures keep their colours"));
    if (m_counts.value(Style) > 0)
        reasons << QStringLiteral("<style>: its CSS rules set colours the recolouring does not replace");
    return reasons;
}

QStringList IconSyntax::detailReasons() const
{
    QStringList reasons;
    // One fill shared by all paths loses nothing when it is replaced; from two on, parts that
    // differed only in colour merge.
    if (m_pathFills.size() > 1)
        reasons << QStringLiteral("<path> fills of %1 colours all become the style colour").arg(m_pathFills.size());
    if (m_counts.value(TranslucentPath) > 0)
        reasons << counted(TranslucentPath, QStringLiteral("translucent <path> shading becomes the style colour"));
    if (m_counts.value(PathGradient) > 0)
        reasons << counted(PathGradient, QStringLiteral("gradient fills of <path> become one colour"));
    if (m_counts.value(OutlinePath) > 0)
        reasons << counted(OutlinePath, QStringLiteral("<path> with fill=\"none\" is filled: outlines become solid"));
    if (m_counts.value(Mask) > 0)
        reasons << counted(Mask, QStringLiteral("<mask> is ignored by Qt's renderer"));
    if (m_counts.value(Filter) > 0)
        reasons << counted(Filter, QStringLiteral("<filter> is ignored by Qt's renderer"));
    if (m_counts.value(Clip) > 0)
        reasons << counted(Clip, QStringLiteral("clip-path outside <defs> is drawn unclipped"));
    return reasons;
}

// True when at least one path is an outline and the other paths share at most one fill. Three
// outlines beside one black path qualify; add a red path and a blue one and the result is false,
// because several colours are then lost too.
bool IconSyntax::chieflyOutlines() const
{
    return m_counts.value(OutlinePath) > 0 && m_pathFills.size() <= 1;
}
