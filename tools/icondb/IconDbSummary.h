// SPDX-License-Identifier: MIT
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

// What "icondb info" reports about a database file.
struct IconDbSummary
{
    int version = 0;
    int styleVersion = 0;
    QString dark;
    QString light;
    int models = 0;
    int icons = 0;
    QVector<QPair<QString, QString>> modelsWithoutImage;  // model, icon name; sorted by model

    // Reads the file without changing it. Fails with error when the file does not exist or is not an
    // icon database (IconDbValidator); a missing style table reads as empty.
    static bool read(const QString &path, IconDbSummary *summary, QString *error);
};
