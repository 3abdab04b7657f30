// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// One thing "icondb check" sees in the pictures the library draws of an icon.
struct IconFinding
{
    enum Kind
    {
        Blank,         // the light picture has no opaque pixel
        KeepsColours,  // part of the light picture is not the style colour
        LosesDetail,   // edges of the original are missing from the light picture
        Text           // <text> draws, but only in Qt GUI hosts and in its own colours
    };

    Kind kind = Blank;
    double share = -1;  // of the light picture's opaque pixels or the original's edges; -1 for none
    int size = 0;       // the picture size the share was measured at
    QString reason;     // why, from the icon's markup; may be empty
    QString fix;        // what the icon's author can change

    // "blank", "keeps colours", "loses detail", "text".
    QString name() const;
    // The share as a percentage ("38 %"), empty without one.
    QString percentage() const;
    // What was measured, e.g. "38 % of the original's edges are gone (at 64 px)".
    QString measurement() const;
};
