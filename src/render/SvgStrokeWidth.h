// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringRef>

// Stroke widths the painter refuses: negative ones, and 32768 and more. It warns on the host's log
// for each and draws a width of 1 instead, so the render filter writes that 1 itself: the picture is
// the same and no warning comes.
class SvgStrokeWidth
{
public:
    // The attribute and style property that sets a width.
    static bool isWidthName(const QStringRef &name);
    // Whether the painter refuses the value, read as the renderer reads it: the number at its start,
    // after one unit, which the renderer ignores here, is taken off its end.
    static bool isRefused(const QStringRef &value);
    // The width the painter draws instead of a refused one.
    static QString drawnInstead();
    // Style declarations (a style attribute, or a style sheet) with every refused width replaced; null
    // when none was refused.
    static QString withRefusedReplaced(const QStringRef &declarations);
};
