// SPDX-License-Identifier: MIT
#include "IconCheck.h"

#include "IconRecolouring.h"
#include "IconSyntax.h"
#include "LibraryDrawing.h"
#include "PixelComparison.h"
#include "SvgDrawBudget.h"
#include "SvgInputLimits.h"
#include "SvgNames.h"
#include "SvgRenderFilter.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

namespace {

using LibraryDrawing::Text;

// Judges an icon's SVG by what the library would really draw from it. IconCheck::inspect() first
// asks refused() whether the bytes get as far as the painter; if not, that single finding is the
// whole answer. Otherwise judge() renders the icon at several sizes, measures the pictures and
// compares the measurements with limits, while IconSyntax supplies the reasons worded from the
// document's elements. stretched() works from the sizes alone, without pictures.
IconFinding blank(const QString &reason, const QString &fix)
{
    IconFinding finding;
    finding.kind = IconFinding::Blank;
    finding.reason = reason;
    finding.fix = fix;
    return finding;
}

// Why SvgInputLimits refuses the bytes, and what to change.
IconFinding refusal(const QByteArray &svg)
{
    // The causes are tested one after another, and each message relies on the earlier tests having
    // found nothing.
    if (svg.size() > SvgInputLimits::kMaxBytes)
        return blank(QStringLiteral("larger than %1 bytes, the library's input limit").arg(SvgInputLimits::kMaxBytes),
                     QStringLiteral("make the file smaller (embedded pictures, path data)"));
    if (SvgInputLimits::declaresContent(svg))
        return blank(QStringLiteral("its document type declaration declares entities or default attribute values, "
                                    "which the library refuses"),
                     QStringLiteral("write the text and attributes in place and remove their declarations"));
    QXmlStreamReader reader(svg);
    SvgInputLimits::setUp(reader);
    // The reader reports malformed XML only once it gets there, so the document is read to its end
    // or first error.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return blank(QStringLiteral("not well-formed (line %1: %2)").arg(reader.lineNumber()).arg(reader.errorString()),
                     QStringLiteral("make the file well-formed XML"));
    // Size, declarations and syntax have been ruled out by now, which leaves the nesting depth.
    return blank(
            QStringLiteral("nested deeper than %1 elements, the library's input limit").arg(SvgInputLimits::kMaxDepth),
            QStringLiteral("nest fewer groups"));
}

// The finding when the bytes never reach the painter; empty when they do.
QVector<IconFinding> refused(const QByteArray &svg)
{
    // The order matters: the document is parsed only after SvgInputLimits has accepted it, and the
    // budget is tried only on a real <svg> root.
    if (svg.isEmpty())
        return {blank(QStringLiteral("no image"), QStringLiteral("store the icon's SVG"))};
    if (SvgInputLimits::parseable(svg).isEmpty())
        return {refusal(svg)};
    QDomDocument document;
    // Namespace processing is off, so tagName() keeps a prefix, as in <svg:svg>; the root is
    // therefore compared by SvgNames::localName().
    document.setContent(SvgInputLimits::parseable(svg), false);
    const QDomElement root = document.documentElement();
    if (SvgNames::localName(root) != QLatin1String("svg"))
        return {blank(QStringLiteral("the root element is <%1>, not <svg>").arg(root.tagName()),
                      QStringLiteral("make <svg> the root element"))};
    if (SvgRenderFilter::renderable(svg, IconRecolouring::pathFill(IconStyle::Light), true).isEmpty())
        return {blank(QStringLiteral("draws more than the library's budget allows (%1 elements with <use> "
                                     "references copied in place)")
                              .arg(SvgDrawBudget::kMaxElements),
                      QStringLiteral("draw fewer elements and <use> copies"))};
    return {};
}

// The pictures of one size.
struct Pictures
{
    QSize size;
    QImage original;
    QImage light;
};

QVector<Pictures> draw(const QByteArray &svg, const QVector<QSize> &asked)
{
    QVector<QSize> sizes = asked;
    // Without sizes asked, the standard ones are fitted to the icon's own proportions.
    if (sizes.isEmpty()) {
        for (int side : IconCheck::kSizes)
            sizes.append(LibraryDrawing::fitted(svg, side));
    }
    QVector<Pictures> result;
    // Both pictures leave text out, so comparing them shows the effect of recolouring and not of
    // missing text.
    for (const QSize &size : sizes)
        result.append({size, LibraryDrawing::original(svg, size, Text::Left),
                       LibraryDrawing::recoloured(svg, IconStyle::Light, size, Text::Left)});
    return result;
}

// The size asked whose proportions differ most from the icon's, when by more than kStretchShare.
QVector<IconFinding> stretched(const QByteArray &svg, const QVector<QSize> &sizes)
{
    const QSizeF own = LibraryDrawing::proportions(svg);
    // An icon without usable proportions has nothing to be stretched from.
    if (own.isEmpty())
        return {};
    IconFinding finding;
    finding.kind = IconFinding::Stretched;
    for (const QSize &size : sizes) {
        // The ratio compares the two shapes, and the inverse below makes wide and tall distortions
        // count alike. For a 24x24 icon, 48x32 gives 1.5 and a share of 0.5; 32x48 gives 0.667 and
        // again 1 / 0.667 - 1 = 0.5, with wider false. Heights must not be zero.
        const double ratio = (double(size.width()) / size.height()) / (own.width() / own.height());
        const double share = ratio >= 1 ? ratio - 1 : 1 / ratio - 1;
        if (share > finding.share) {
            finding.share = share;
            finding.size = size;
            finding.wider = ratio >= 1;
        }
    }
    // A share exactly at the limit is still accepted, unlike the colour and detail limits in
    // judge(), which report from the limit on.
    if (finding.share <= IconCheck::kStretchShare)
        return {};
    finding.reason = QStringLiteral("its proportions are %1x%2, and the library draws the document over the whole "
                                    "size asked")
                             .arg(own.width())
                             .arg(own.height());
    finding.fix = QStringLiteral("draw the icon at the host's proportions (a viewBox of %1x%2), or have the host ask "
                                 "for sizes of the icon's own")
                          .arg(finding.size.width())
                          .arg(finding.size.height());
    return {finding};
}

// The largest value of measure over the sizes, with the size it was found at.
template <typename Measure>
IconFinding worst(const QVector<Pictures> &pictures, IconFinding::Kind kind, Measure measure)
{
    IconFinding finding;
    finding.kind = kind;
    for (const Pictures &picture : pictures) {
        const double share = measure(picture);
        // The strict comparison keeps the first of several sizes with equal shares. The finding is
        // returned however small its share is; the caller applies the limit.
        if (share > finding.share) {
            finding.share = share;
            finding.size = picture.size;
        }
    }
    return finding;
}

bool drawsText(const QByteArray &svg)
{
    // Draws the original with and without its text and compares the two, so <text> elements that
    // leave no mark do not count.
    const QSize size = LibraryDrawing::fitted(svg, 64);
    return PixelComparison::differ(LibraryDrawing::original(svg, size, Text::Drawn),
                                   LibraryDrawing::original(svg, size, Text::Left));
}

IconFinding textFinding(const IconSyntax &syntax)
{
    IconFinding finding;
    finding.kind = IconFinding::Text;
    finding.reason = syntax.textReason();
    finding.fix = QStringLiteral("convert the text into <path> elements");
    return finding;
}

QVector<IconFinding> judge(const QByteArray &svg, const IconSyntax &syntax, const QVector<QSize> &sizes)
{
    const QVector<Pictures> pictures = draw(svg, sizes);
    // The two extra drawings in drawsText() are made only when the document has text at all.
    const bool text = syntax.hasText() && drawsText(svg);
    bool anything = false;
    // One size at which something shows is enough for the icon not to be blank.
    for (const Pictures &picture : pictures)
        anything = anything || PixelComparison::drawsAnything(picture.light);
    // Has to come before the general blank case, which would hide that text is the cause. Both
    // findings are returned, as the icon is blank and also depends on text.
    if (!anything && text)
        return {blank(QStringLiteral("it draws only <text>, which hosts without a Qt GUI application leave out"),
                      QStringLiteral("convert the text into <path> elements")),
                textFinding(syntax)};
    if (!anything)
        return {blank(QStringLiteral("no element draws a visible shape"),
                      QStringLiteral("draw the icon with filled <path> elements"))};
    QVector<IconFinding> findings;
    // The light picture is measured against white, and the worst size decides.
    IconFinding colours = worst(pictures, IconFinding::KeepsColours, [](const Pictures &picture) {
        return PixelComparison::foreignShare(picture.light, qRgb(0xff, 0xff, 0xff));
    });
    if (colours.share >= IconCheck::kKeptColourShare) {
        colours.reason = syntax.colourReasons().join(QStringLiteral("; "));
        colours.fix =
                QStringLiteral("use fill on <path> elements: turn shapes, strokes and pictures into filled paths");
        findings.append(colours);
    }
    // Compares edges before and after recolouring: a shape set off from its surroundings by colour
    // alone loses its edge once both have the same colour.
    IconFinding detail = worst(pictures, IconFinding::LosesDetail, [](const Pictures &picture) {
        return PixelComparison::lostEdgeShare(picture.original, picture.light);
    });
    if (detail.share >= IconCheck::kLostEdgeShare) {
        detail.reason = syntax.detailReasons().join(QStringLiteral("; "));
        detail.fix = syntax.chieflyOutlines()
                ? QStringLiteral("draw outlines as filled paths (stroke to path), not as <path fill=\"none\">")
                : QStringLiteral("draw the details as holes in the path, not as paths of another colour");
        findings.append(detail);
    }
    if (text)
        findings.append(textFinding(syntax));
    // Uses the sizes asked, not those drawn: with none asked the pictures were fitted to the icon,
    // and there is no host size to compare.
    return findings + stretched(svg, sizes);
}

}

QVector<IconFinding> IconCheck::inspect(const QByteArray &svg, const QVector<QSize> &sizes)
{
    // Returning here keeps judge() from reporting an icon that never reaches the painter as one
    // that merely draws nothing.
    const QVector<IconFinding> refusedFindings = refused(svg);
    if (!refusedFindings.isEmpty())
        return refusedFindings;
    QDomDocument original;
    original.setContent(SvgInputLimits::parseable(svg), false);
    return judge(svg, IconSyntax(original.documentElement()), sizes);
}
