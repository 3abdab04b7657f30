// SPDX-License-Identifier: MIT
#include "LeftoverTempFiles.h"

#include "IconLibLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Names temporary files after their target and deletes old ones left in a folder. templateFor()
// appends the placeholder, and removeIn() looks for the same shape with the placeholder filled in.
const QLatin1String kPlaceholder(".XXXXXX");

// Qt fills the placeholder with letters; digits are taken too, in case a Qt version uses them.
bool endsInFilledPlaceholder(const QString &fileName)
{
    static const QRegularExpression filled(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    return filled.match(fileName).hasMatch();
}
}

QString LeftoverTempFiles::templateFor(const QString &path)
{
    return path + kPlaceholder;
}

int LeftoverTempFiles::removeIn(const QString &folder, const QString &targetName)
{
    const QDir dir(folder);
    // Files modified within the last kAgeSeconds are kept, since one may still be in use.
    const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-kAgeSeconds);
    int removed = 0;
    // The wildcard takes any six characters, so "icon.png.a-b_c1" is listed too; the stricter
    // pattern in the loop rejects it.
    const QFileInfoList candidates =
            dir.entryInfoList({targetName + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : candidates) {
        if (endsInFilledPlaceholder(file.fileName()) && file.lastModified().toUTC() < written
            && QFile::remove(file.filePath()))
            ++removed;
    }
    if (removed > 0)
        qCDebug(lcIconLib).noquote() << "removed" << removed << "temporary files left behind in" << folder;
    // A file that could not be removed is not counted and does not stop the loop.
    return removed;
}
