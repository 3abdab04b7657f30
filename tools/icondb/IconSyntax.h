// SPDX-License-Identifier: MIT
#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class QDomElement;

// What an icon's markup holds that explains how the recolouring treats it. These are never findings
// of their own: "icondb check" decides from pixels and gives them as the reason of what it sees.
class IconSyntax
{
public:
    explicit IconSyntax(const QDomElement &root);

    // Why parts keep their own colours: shapes other than <path>, strokes, CSS, gradients and
    // pictures that the recolouring does not reach.
    QStringList colourReasons() const;
    // Why details merge into one shape: <path> fills of several colours or opacities, gradient fills
    // that become one colour, outlines with fill="none" that become solid, masks, filters and clips
    // that Qt's renderer does not apply.
    QStringList detailReasons() const;
    // True when the details are chiefly outlines drawn with fill="none".
    bool chieflyOutlines() const;
    bool hasText() const { return m_counts.value(Text) > 0; }
    // "<text> (2 elements)".
    QString textReason() const { return counted(Text, QStringLiteral("<text>")); }

private:
    enum Feature
    {
        Shape,
        Stroke,
        Style,
        PaintServer,
        Picture,
        Text,
        PathGradient,
        OutlinePath,
        TranslucentPath,
        Mask,
        Filter,
        Clip
    };

    void visit(const QDomElement &element, bool inDefs, const QString &inheritedFill);
    void count(Feature feature) { ++m_counts[feature]; }
    QString counted(Feature feature, const QString &what) const;

    QMap<Feature, int> m_counts;
    QMap<QString, int> m_shapes;  // element name, count
    QSet<QString> m_pathFills;    // the distinct fills that <path> elements give themselves
};
