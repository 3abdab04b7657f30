// SPDX-License-Identifier: MIT
#pragma once

#include "IconFinding.h"

#include <QByteArray>
#include <QSize>
#include <QVector>

// Tells from the pictures the library draws how an icon will look to hosts: it draws the icon in its
// own colours and recoloured light at the sizes hosts ask (by default kSizes, each fitted to the
// icon's proportions), and compares them. What the markup holds only explains what the pixels show.
class IconCheck
{
public:
    // Sides of the squares the icon is fitted into.
    static constexpr int kSizes[] = {24, 64, 128};
    // A light picture keeps colours when at least this share of its opaque pixels is not white.
    static constexpr double kKeptColourShare = 0.02;
    // It loses detail when at least this share of the original's edges is missing from it.
    static constexpr double kLostEdgeShare = 0.10;
    // It is stretched when a size asked is wider or taller than its proportions by more than this.
    static constexpr double kStretchShare = 0.10;

    // sizes: the sizes hosts ask, each drawn as the library draws it, over the whole size; empty:
    // kSizes fitted to the icon's proportions.
    static QVector<IconFinding> inspect(const QByteArray &svg, const QVector<QSize> &sizes = {});
};
