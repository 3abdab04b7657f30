// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

// One picture of a contact sheet: a model and the SVG bytes the library draws for it.
struct SheetEntry
{
    QString model;
    QByteArray svg;
};

// A contact sheet of icons as the library draws them: a light-style half above a dark-style half,
// each a header line and a grid of cells. A cell is a neutral grey area that holds the pictures of one
// model side by side, at each size, with a padding, and the model name below them.
class ContactSheet
{
public:
    static constexpr int kPadding = 4;
    static constexpr int kLabelHeight = 16;
    static constexpr int kHeaderHeight = 20;
    static QColor background() { return QColor(0xff, 0xff, 0xff); }
    static QColor cellBackground() { return QColor(0x80, 0x80, 0x80); }

    // How a picture takes its size: fitted to the icon's proportions within it (as a host that asks
    // for the icon's own proportions gets it), or all of it (as the library draws any size asked).
    enum class Fit
    {
        Proportions,
        WholeSize
    };

    ContactSheet(const QVector<QSize> &sizes, Fit fit, int columns);

    QSize size(int entries) const;
    // The cell of entry index in the light (half 0) or dark (half 1) half; a 1-pixel border of the sheet's
    // background surrounds its grey square.
    QRect cell(int half, int index, int entries) const;
    // Shows its progress on a terminal.
    QImage draw(const QVector<SheetEntry> &entries) const;

private:
    int rows(int entries) const;
    QSize cellSize() const;
    void drawCell(QImage &sheet, const QRect &cell, const SheetEntry &entry, IconStyle style) const;

    QVector<QSize> m_sizes;
    Fit m_fit;
    int m_columns;
};
