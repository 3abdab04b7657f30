// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>

// One thing "icondb check" sees in the pictures the library draws of an icon.
struct IconFinding
{
    enum Kind
    {
        Blank,         // the light picture has no opaque pixel
        KeepsColours,  // part of the light picture is not the style colour
        LosesDetail,   // edges of the original are missing from the light picture
        Text,          // <text> draws, but only in Qt GUI hosts and in its own colours
        Stretched      // a size asked has other proportions than the icon, which is drawn over all of it
    };

    Kind kind = Blank;
    // Of the light picture's opaque pixels or the original's edges, or how much wider or taller a
    // stretched icon comes out; -1 for none.
    double share = -1;
    QSize size;          // the picture size the share was measured at
    bool wider = false;  // stretched: wider than the icon's proportions, else taller
    QString reason;      // why, from the icon's markup; may be empty
    QString fix;         // what the icon's author can change

    // "blank", "keeps colours", "loses detail", "text", "stretched".
    QString name() const;
    // The share as a percentage ("38 %"), empty without one.
    QString percentage() const;
    // What was measured, e.g. "38 % of the original's edges are gone (at 64 px)".
    QString measurement() const;
};
