// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Result of an icon lookup; both fields are empty when nothing was found. lookedUp is false when
// the database could not answer at all (none open, or a statement failed): unlike an icon whose
// image is empty, that is no picture to draw.
struct IconRecord
{
    QString iconName;
    QByteArray image;
    bool lookedUp = false;
};
