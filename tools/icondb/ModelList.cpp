// SPDX-License-Identifier: MIT
#include "ModelList.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {

// Turns a tab-separated text file into a list of model entries, one line at a time. The reader
// skips blank and comment lines, has each remaining line split and checked, and remembers on which
// line each model first stood so that a repeat can name both. It stops at the first error, and the
// required default entry can be checked only after the last line.
bool parseLine(const QString &text, int line, ModelEntry *entry, QString *error)
{
    const QStringList fields = text.split(QLatin1Char('\t'));
    if (fields.size() != 2 || fields[0].trimmed().isEmpty() || fields[1].trimmed().isEmpty()) {
        *error = QStringLiteral("line %1: expected MODEL<TAB>ICON").arg(line);
        return false;
    }
    *entry = {fields[0].trimmed().toLower(), fields[1].trimmed(), line};
    return true;
}

}

bool ModelList::read(const QString &path, QVector<ModelEntry> *entries, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read the model list %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream in(&file);
    // Set before the first read; Qt 5 would otherwise decode the text by the system's locale.
    in.setCodec("UTF-8");
    QHash<QString, int> firstLine;
    // Earlier contents are dropped. After a later error the list holds the entries read up to that
    // point.
    entries->clear();
    // Counts skipped lines too, so the number matches what an editor shows.
    for (int line = 1; !in.atEnd(); ++line) {
        const QString text = in.readLine();
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        ModelEntry entry;
        // Gets the untrimmed text: a trailing tab then makes a third field and is refused, where
        // trimming would hide it.
        if (!parseLine(text, line, &entry, error))
            return false;
        if (firstLine.contains(entry.model)) {
            *error = QStringLiteral("line %1: model \"%2\" already listed on line %3 (names are not case-sensitive)")
                             .arg(line)
                             .arg(entry.model)
                             .arg(firstLine.value(entry.model));
            return false;
        }
        firstLine.insert(entry.model, line);
        entries->append(entry);
    }
    if (!firstLine.contains(QStringLiteral("default"))) {
        *error = QStringLiteral("%1: no \"default\" model; it names the icon for unknown models").arg(path);
        return false;
    }
    return true;
}
