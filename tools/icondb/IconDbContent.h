// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// What an icon database file holds, as IconDbWriter writes it. Rows are written exactly as given.
struct IconDbContent
{
    int userVersion = 0;
    QVector<QPair<QString, QString>> models;    // ModelName, IconName
    QVector<QPair<QString, QByteArray>> icons;  // IconName, SVG bytes
    QVector<QPair<QString, QVariant>> styles;   // Style ("version", "dark", "light"), Value
    bool withModelTable = true;
    bool withImageTable = true;
    bool withStyleTable = true;
};
