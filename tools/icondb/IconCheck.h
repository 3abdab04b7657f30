// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One thing about an icon that a database author should know before shipping it.
struct IconFinding
{
    QString text;
    bool blank = false;  // the library will draw the icon as a transparent picture
};

// Tells how the library will draw an icon's SVG bytes: whether they come out blank (refused input,
// over the draw budget, nothing drawn), and which parts the recolouring does not reach or Qt's
// renderer leaves out or draws differently.
class IconCheck
{
public:
    static QVector<IconFinding> inspect(const QByteArray &svg);
};
