// SPDX-License-Identifier: MIT
#pragma once

#include "IconStyle.h"

#include <QByteArray>
#include <QString>

// What a request still has to draw once the database has answered. The database work runs under
// the process-wide render mutex; the drawing needs neither the database nor the instance, so it runs
// after the mutex is released and misses of different models draw in parallel. Two requests that
// draw the same file each write a complete picture, and whichever is renamed into place first stays.
class PictureJob
{
public:
    // Nothing to draw; run() returns answer.
    static PictureJob answered(bool answer);
    // Draw svg into path. With ownPicture, the answer is whether path holds the picture afterwards;
    // without it (a default picture) the answer is false.
    static PictureJob draw(const QString &path, const QByteArray &svg, IconStyle style, int width, int height,
                           bool ownPicture);

    // Draws what is left to draw; the result is getIconPngPath's.
    bool run() const;

private:
    QString m_path;
    QByteArray m_svg;
    IconStyle m_style = IconStyle::Dark;
    int m_width = 0;
    int m_height = 0;
    bool m_answer = false;
    bool m_ownPicture = false;
};
