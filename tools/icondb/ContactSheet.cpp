// SPDX-License-Identifier: MIT
#include "ContactSheet.h"

#include "IconPainter.h"
#include "SvgRenderFilter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace {

// The icon's own proportions fitted into a square of side, as a host asks for its own sizes.
QSize fitted(const QByteArray &svg, int side)
{
    // Measures the document as SvgRenderFilter returns it, not the raw bytes. The renderer serves
    // only to read the view box; nothing is drawn with it.
    QXmlStreamReader document(SvgRenderFilter::renderable(svg, QString(), false));
    QSvgRenderer renderer;
    renderer.load(&document);
    const QSizeF box = renderer.viewBoxF().size();
    // Without a usable view box there are no proportions to keep, so the icon gets the whole
    // square.
    if (box.width() <= 0 || box.height() <= 0)
        return QSize(side, side);
    // A 200 x 100 box in a side of 64 gives 64 x 32. A very flat one, 1000 x 1, would round to a
    // height of 0, so each side is kept at 1 pixel or more.
    return box.scaled(side, side, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

}

// The values are not checked here. columns must be above zero, because rows() and cell() divide by
// it.
ContactSheet::ContactSheet(int iconSize, int columns) : m_iconSize(iconSize), m_columns(columns) { }

int ContactSheet::rows(int entries) const
{
    // Rounds up so that a partly filled last row counts: 7 entries in 3 columns give (7 + 2) / 3 =
    // 3 rows, and no entries give 0.
    return (entries + m_columns - 1) / m_columns;
}

// With 64-pixel icons, 3 columns and 7 entries, a cell is 72 x 88, so the sheet is 216 wide and 2
// * (20 + 3 * 88) = 568 high.
QSize ContactSheet::size(int entries) const
{
    const int cellWidth = m_iconSize + 2 * kPadding;
    const int cellHeight = cellWidth + kLabelHeight;
    return QSize(m_columns * cellWidth, 2 * (kHeaderHeight + rows(entries) * cellHeight));
}

// Must use the same cell measures as size(). In the 568-pixel sheet above, entry 4 of the dark
// half lies at x = 72 and y = 284 + 20 + 88 = 392.
QRect ContactSheet::cell(int half, int index, int entries) const
{
    const int cellWidth = m_iconSize + 2 * kPadding;
    const int cellHeight = cellWidth + kLabelHeight;
    const int halfTop = half * size(entries).height() / 2;
    return QRect((index % m_columns) * cellWidth, halfTop + kHeaderHeight + (index / m_columns) * cellHeight, cellWidth,
                 cellHeight);
}

QImage ContactSheet::draw(const QVector<SheetEntry> &entries) const
{
    QImage sheet(size(entries.size()), QImage::Format_ARGB32);
    // QImage is null when its size is empty or its memory cannot be had; the caller gets that null
    // image back.
    if (sheet.isNull())
        return sheet;
    sheet.fill(background());
    const int halfHeight = sheet.height() / 2;
    {
        // The block ends this painter before drawCell() opens its own, since an image can have
        // only one active painter at a time.
        QPainter painter(&sheet);
        painter.drawText(QRect(kPadding, 0, sheet.width(), kHeaderHeight), Qt::AlignVCenter, QStringLiteral("light"));
        painter.drawText(QRect(kPadding, halfHeight, sheet.width(), kHeaderHeight), Qt::AlignVCenter,
                         QStringLiteral("dark"));
    }
    for (int i = 0; i < entries.size(); ++i) {
        drawCell(sheet, cell(0, i, entries.size()), entries[i], IconStyle::Light);
        drawCell(sheet, cell(1, i, entries.size()), entries[i], IconStyle::Dark);
    }
    return sheet;
}

void ContactSheet::drawCell(QImage &sheet, const QRect &cell, const SheetEntry &entry, IconStyle style) const
{
    const QSize iconSize = fitted(entry.svg, m_iconSize);
    const QImage picture = IconPainter::paint(entry.svg, style, iconSize.width(), iconSize.height());
    QPainter painter(&sheet);
    // Leaves one pixel of the sheet's background on each side, so neighbouring cells stay apart.
    painter.fillRect(cell.adjusted(1, 1, -1, -1), cellBackground());
    const QRect square(cell.left() + kPadding, cell.top() + kPadding, m_iconSize, m_iconSize);
    // A picture that could not be painted leaves the grey square empty, but the model's label is
    // still drawn. A smaller picture is centred.
    if (!picture.isNull())
        painter.drawImage(square.left() + (m_iconSize - iconSize.width()) / 2,
                          square.top() + (m_iconSize - iconSize.height()) / 2, picture);
    // Starts on the first row below the square and ends two pixels above the cell's bottom edge,
    // inside the grey area.
    const QRect label(cell.left() + 2, square.bottom() + 1, cell.width() - 4, kLabelHeight + kPadding - 2);
    QFont font = painter.font();
    font.setPixelSize(kLabelHeight - 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The metrics must be taken after setFont(), or the name would be shortened for the wrong
    // font.
    painter.drawText(label, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(entry.model, Qt::ElideRight, label.width()));
}
