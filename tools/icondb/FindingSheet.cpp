// SPDX-License-Identifier: MIT
#include "FindingSheet.h"

#include "LibraryDrawing.h"

#include <QPainter>

namespace {

// Turns a check report into one tall image that explains the findings. The constructor copies the
// icons that have findings, up to the row limit, and draw() adds up rowHeight() over them to size
// the image before drawRow() paints them from top to bottom. rowHeight() and drawRow() both take
// their text from lines(), and must keep the same layout or rows overlap or get cut off.
// pictureSize() chooses the shape shared by the three pictures of a row.
const QColor kBackground(0xff, 0xff, 0xff);
const QColor kCell(0x80, 0x80, 0x80);

QStringList findingLines(const IconFinding &finding)
{
    // Gives two lines, or three when there is a reason; rowHeight() reserves space by this count.
    QStringList lines = {QStringLiteral("%1: %2").arg(finding.name(), finding.measurement())};
    if (!finding.reason.isEmpty())
        lines << QStringLiteral("   why: ") + finding.reason;
    lines << QStringLiteral("   fix: ") + finding.fix;
    return lines;
}

QStringList lines(const CheckedIcon &icon)
{
    QStringList result;
    for (const IconFinding &finding : icon.findings)
        result << findingLines(finding);
    return result;
}

QString title(const CheckedIcon &icon)
{
    return icon.models.isEmpty() ? icon.name
                                 : QStringLiteral("%1 (%2)").arg(icon.name, icon.models.join(QStringLiteral(", ")));
}

}

FindingSheet::FindingSheet(const CheckReport &report, const QVector<QSize> &sizes) : m_sizes(sizes)
{
    for (const CheckedIcon &icon : report.icons) {
        // Icons without findings are neither shown nor counted as omitted. With 205 icons that
        // have findings, 200 are kept and m_omitted is 5.
        if (icon.findings.isEmpty())
            continue;
        if (m_icons.size() < kMaxRows)
            m_icons.append(icon);
        else
            ++m_omitted;
    }
}

int FindingSheet::rowHeight(const CheckedIcon &icon) const
{
    // Title, picture cell, text lines and a gap: with one finding that has a reason this is 14 +
    // 72 + 3 * 14 + 4 = 132.
    return kLineHeight + kIconSize + 2 * kPadding + lines(icon).size() * kLineHeight + kPadding;
}

// The host's proportions at the sheet's scale: those of the size the icon is stretched at, else of
// the first size asked.
QSize FindingSheet::pictureSize(const CheckedIcon &icon) const
{
    if (m_sizes.isEmpty())
        return LibraryDrawing::fitted(icon.svg, kIconSize);
    QSize asked = m_sizes.constFirst();
    for (const IconFinding &finding : icon.findings) {
        if (finding.kind == IconFinding::Stretched)
            asked = finding.size;
    }
    // An asked size of 200x50 becomes 64x16. A very flat one such as 1000x1 would round to 64x0,
    // so each side is kept at 1 pixel or more.
    return asked.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage FindingSheet::draw() const
{
    // Room for the column headers, equal to the top where the first row starts below.
    int height = kLineHeight + kPadding;
    for (const CheckedIcon &icon : m_icons)
        height += rowHeight(icon);
    QImage sheet(kWidth, height, QImage::Format_ARGB32);
    if (sheet.isNull())
        return sheet;
    sheet.fill(kBackground);
    {
        // This painter has to end with its block, since drawRow() opens another on the same image.
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(kLineHeight - 3);
        painter.setFont(font);
        const int cell = kIconSize + 2 * kPadding;
        const char *const headers[] = {"original", "light", "dark"};
        for (int column = 0; column < 3; ++column)
            painter.drawText(QRect(column * (cell + kPadding), 0, cell, kLineHeight), Qt::AlignCenter,
                             QLatin1String(headers[column]));
    }
    int top = kLineHeight + kPadding;
    for (const CheckedIcon &icon : m_icons) {
        drawRow(sheet, top, icon);
        top += rowHeight(icon);
    }
    return sheet;
}

void FindingSheet::drawRow(QImage &sheet, int top, const CheckedIcon &icon) const
{
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(kLineHeight - 3);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect titleArea(kPadding, top, kWidth - 2 * kPadding, kLineHeight);
    painter.drawText(titleArea, Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title(icon), Qt::ElideRight, titleArea.width()));
    const QSize size = pictureSize(icon);
    // The original is drawn with its text and the other two without, so text that a host would
    // leave out shows as a difference within the row.
    const QImage pictures[] = {
            LibraryDrawing::original(icon.svg, size, LibraryDrawing::Text::Drawn),
            LibraryDrawing::recoloured(icon.svg, IconStyle::Light, size, LibraryDrawing::Text::Left),
            LibraryDrawing::recoloured(icon.svg, IconStyle::Dark, size, LibraryDrawing::Text::Left),
    };
    const int cell = kIconSize + 2 * kPadding;
    const int cellTop = top + kLineHeight;
    for (int column = 0; column < 3; ++column) {
        const QRect area(column * (cell + kPadding), cellTop, cell, cell);
        painter.fillRect(area, kCell);
        if (!pictures[column].isNull())
            painter.drawImage(area.left() + (cell - size.width()) / 2, area.top() + (cell - size.height()) / 2,
                              pictures[column]);
    }
    // Starts right under the cells, where rowHeight() begins counting text lines.
    int lineTop = cellTop + cell;
    for (const QString &line : lines(icon)) {
        const QRect area(kPadding, lineTop, kWidth - 2 * kPadding, kLineHeight);
        painter.drawText(area, Qt::AlignVCenter, painter.fontMetrics().elidedText(line, Qt::ElideRight, area.width()));
        lineTop += kLineHeight;
    }
}
