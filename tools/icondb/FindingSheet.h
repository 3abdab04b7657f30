// SPDX-License-Identifier: MIT
#pragma once

#include "CheckReport.h"

#include <QImage>
#include <QVector>

// The picture "icondb check --sheet" writes: one row per icon with a finding, its original colours, the
// light picture and the dark picture side by side on grey, the icon's name and models above them and
// its findings under them. The pictures are fitted into kIconSize squares, or with sizes asked drawn
// at the proportions of one of them (a stretched finding's), as the host gets them.
class FindingSheet
{
public:
    static constexpr int kIconSize = 64;
    static constexpr int kPadding = 4;
    static constexpr int kLineHeight = 14;
    static constexpr int kWidth = 640;
    // Keeps the sheet within about 30 million pixels.
    static constexpr int kMaxRows = 200;

    // The icons of report that have a finding; sizes: those the check was asked for.
    explicit FindingSheet(const CheckReport &report, const QVector<QSize> &sizes = {});

    bool isEmpty() const { return m_icons.isEmpty(); }
    int shown() const { return m_icons.size(); }
    // Icons with a finding beyond kMaxRows.
    int omitted() const { return m_omitted; }
    QImage draw() const;

private:
    int rowHeight(const CheckedIcon &icon) const;
    QSize pictureSize(const CheckedIcon &icon) const;
    void drawRow(QImage &sheet, int top, const CheckedIcon &icon) const;

    QVector<CheckedIcon> m_icons;
    QVector<QSize> m_sizes;
    int m_omitted = 0;
};
