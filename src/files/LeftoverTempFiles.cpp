// SPDX-License-Identifier: MIT
#include "LeftoverTempFiles.h"

#include "IconLibLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QLatin1String kPlaceholder(".XXXXXX");

// Qt fills the placeholder with letters; digits are taken too, in case a Qt version uses them.
bool isFilledPlaceholder(const QStringRef &text)
{
    if (text.size() != kPlaceholder.size() || text.at(0) != QLatin1Char('.'))
        return false;
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

// Compared by hand rather than by QDir's name filters: those use regular expressions, whose
// per-thread state Qt would keep on the host's thread for the rest of the process.
bool isTemporaryOf(const QString &fileName, const QString &targetName)
{
    const QString target = LeftoverTempFiles::targetOf(fileName);
    if (target.isNull())
        return false;
    if (targetName.startsWith(QLatin1Char('*')))
        return target.endsWith(targetName.midRef(1));
    return target == targetName;
}

}

QString LeftoverTempFiles::templateFor(const QString &path)
{
    return path + kPlaceholder;
}

QString LeftoverTempFiles::targetOf(const QString &fileName)
{
    const int targetLength = fileName.size() - kPlaceholder.size();
    if (targetLength <= 0 || !isFilledPlaceholder(fileName.midRef(targetLength)))
        return QString();
    return fileName.left(targetLength);
}

int LeftoverTempFiles::removeAllIn(const QString &folder, const QString &targetName)
{
    // An empty or relative folder would name the current folder, which is the host's.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return 0;
    int removed = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        if (isTemporaryOf(file.fileName(), targetName) && QFile::remove(file.filePath()))
            ++removed;
    }
    if (removed > 0)
        qCDebug(lcIconLib).noquote() << "removed" << removed << "temporary files left behind in" << folder;
    return removed;
}
