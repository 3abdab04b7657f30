// SPDX-License-Identifier: MIT
#include "ContactSheet.h"

#include "LibraryDrawing.h"
#include "Progress.h"

#include <QFontMetrics>
#include <QPainter>

// Computes the geometry of a two-half grid and paints it. cellSize() derives one common cell from
// the sizes given at construction, and size() and cell() build on it, so draw() and a caller
// looking up a cell agree on its place. draw() allocates the image, writes the two headers and has
// drawCell() paint each entry at the same grid place in both halves. The entry count is not
// stored: size() and cell() must get the same one to match.
ContactSheet::ContactSheet(const QVector<QSize> &sizes, Fit fit, int columns)
    : m_sizes(sizes),
      m_fit(fit),
      m_columns(columns)
{
}

// The pictures side by side, a padding between them and around them; the label below.
QSize ContactSheet::cellSize() const
{
    // With sizes 16x16 and 32x32 the width is 4 + 20 + 36 = 60 and the height 32 + 8 + 16 = 56.
    int width = kPadding;
    int height = 0;
    for (const QSize &size : m_sizes) {
        width += size.width() + kPadding;
        height = qMax(height, size.height());
    }
    return QSize(width, height + 2 * kPadding + kLabelHeight);
}

int ContactSheet::rows(int entries) const
{
    // Rounds up, so a part-filled last row counts: 10 entries in 4 columns give 13 / 4 = 3 rows.
    // m_columns must be positive.
    return (entries + m_columns - 1) / m_columns;
}

QSize ContactSheet::size(int entries) const
{
    const QSize cell = cellSize();
    return QSize(m_columns * cell.width(), 2 * (kHeaderHeight + rows(entries) * cell.height()));
}

QRect ContactSheet::cell(int half, int index, int entries) const
{
    const QSize cell = cellSize();
    // size() returns twice the height of a half, so this division is exact.
    const int halfTop = half * size(entries).height() / 2;
    return QRect(
            QPoint((index % m_columns) * cell.width(), halfTop + kHeaderHeight + (index / m_columns) * cell.height()),
            cell);
}

QImage ContactSheet::draw(const QVector<SheetEntry> &entries) const
{
    QImage sheet(size(entries.size()), QImage::Format_ARGB32);
    if (sheet.isNull())
        return sheet;
    sheet.fill(background());
    const int halfHeight = sheet.height() / 2;
    {
        // The inner block ends this painter before drawCell() opens its own, because an image
        // takes one active painter at a time.
        QPainter painter(&sheet);
        painter.drawText(QRect(kPadding, 0, sheet.width(), kHeaderHeight), Qt::AlignVCenter, QStringLiteral("light"));
        painter.drawText(QRect(kPadding, halfHeight, sheet.width(), kHeaderHeight), Qt::AlignVCenter,
                         QStringLiteral("dark"));
    }
    Progress progress(QStringLiteral("drawing models"), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        progress.advance();
        drawCell(sheet, cell(0, i, entries.size()), entries[i], IconStyle::Light);
        drawCell(sheet, cell(1, i, entries.size()), entries[i], IconStyle::Dark);
    }
    return sheet;
}

void ContactSheet::drawCell(QImage &sheet, const QRect &cell, const SheetEntry &entry, IconStyle style) const
{
    QPainter painter(&sheet);
    painter.fillRect(cell.adjusted(1, 1, -1, -1), cellBackground());
    int left = cell.left() + kPadding;
    const int top = cell.top() + kPadding;
    // Pictures of different heights are centred on one line.
    const int tallest = cell.height() - 2 * kPadding - kLabelHeight;
    for (const QSize &area : m_sizes) {
        const QSize size =
                m_fit == Fit::Proportions ? LibraryDrawing::fitted(entry.svg, qMin(area.width(), area.height())) : area;
        const QImage picture = LibraryDrawing::recoloured(entry.svg, style, size, LibraryDrawing::Text::Drawn);
        if (!picture.isNull())
            painter.drawImage(left + (area.width() - size.width()) / 2, top + (tallest - size.height()) / 2, picture);
        // Steps by the size asked, not the size drawn, so a narrow picture does not shift the ones
        // after it.
        left += area.width() + kPadding;
    }
    // QRect::bottom() is the last row inside the cell, hence the + 1 below: in a 56-pixel cell at
    // 0 the pictures end at row 35 and the label starts at 36.
    const int picturesBottom = cell.bottom() - kLabelHeight - kPadding;
    const QRect label(cell.left() + 2, picturesBottom + 1, cell.width() - 4, kLabelHeight + kPadding - 2);
    QFont font = painter.font();
    font.setPixelSize(kLabelHeight - 5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(entry.model, Qt::ElideRight, label.width()));
}
