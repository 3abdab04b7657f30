// SPDX-License-Identifier: MIT
#pragma once

class QSize;
class QSvgRenderer;

// Estimates how long the raster engine takes to draw a document, from the shapes the renderer hands a
// painter, without drawing a pixel. SvgDrawBudget bounds the number of elements, but not what each
// one costs: a shape that covers the whole canvas with a radial gradient at half opacity costs as
// much as a few thousand small solid ones (measured: 9000 such rectangles in 531 KB took 3.2 s at
// 256x256 and 44 s at 1024x1024). The estimate is in cost units of about a nanosecond of drawing
// on a current x86-64 machine.
class SvgDrawCost
{
public:
    // Drawing one picture may take this much (about 0.1 s), and kPerPicturePixel more for each pixel
    // of the picture: about half of what saving it as PNG takes anyway (measured: 43 ns per pixel,
    // 0.7 s at 4096x4096). Of the 450 largest icons of three common icon themes, the costliest is
    // estimated at under two thirds of the budget at 1024x1024 (it took 0.21 s).
    static constexpr double kBudget = 100e6;
    static constexpr double kPerPicturePixel = 25;

    struct Estimate
    {
        // What does not depend on the picture's size: setting up each shape and path element.
        double shapes = 0;
        // What grows with the sides of the picture: the outlines the rasteriser follows.
        double outlines = 0;
        // What grows with the picture's area: the pixels the shapes cover, and the rasteriser's
        // repeated passes over long outlines.
        double pixels = 0;

        double total() const { return shapes + outlines + pixels; }
    };

    // The cost of drawing the renderer's document over a picture of size. The renderer walks its
    // document once, as it does to draw it.
    static Estimate of(QSvgRenderer &renderer, const QSize &size);

    // What drawing a picture of size may cost.
    static double budget(const QSize &size);

    // The largest factor, at most 1, by which both sides of size can be multiplied so that drawing at
    // that size stays within the budget of size, given the estimate for size; 0 when even the shapes
    // alone exceed it.
    static double fittingScale(const Estimate &estimate, const QSize &size);
};
