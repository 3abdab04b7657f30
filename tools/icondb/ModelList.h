// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVector>

// One row of a model list file.
struct ModelEntry
{
    QString model;  // lower-cased, as the library looks it up
    QString icon;
    int line = 0;
};

// Reads model list files: UTF-8 text, one model per line as MODEL<TAB>ICON, where ICON is the base
// name of an SVG file in the icon folder. Blank lines and lines whose first non-blank character is '#'
// are skipped; blanks around each field are ignored.
class ModelList
{
public:
    // Fills entries, or sets error (with the line number) and returns false when the file cannot be
    // read, a line does not hold exactly two non-empty fields, two lines name the same model in any
    // letter case, or no line names the model "default".
    static bool read(const QString &path, QVector<ModelEntry> *entries, QString *error);
};
