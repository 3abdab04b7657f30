// SPDX-License-Identifier: MIT
#include "IconFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

// Maps icon names to SVG files in one folder and back. Call open first: load and iconsOtherThan
// work on the path it stores, and a failed open leaves the earlier path in place. A name is
// checked before it becomes a path, and the bytes are checked before load reports success.
bool IconFolder::isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
            && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

bool IconFolder::isSvgDocument(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    bool rootIsSvg = false;
    // Reads on to the end after the root is found, because an error may come later:
    // "<svg><g></svg>" has the right root but fails on hasError.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && !rootIsSvg) {
            if (reader.name() != QLatin1String("svg"))
                return false;
            rootIsSvg = true;
        }
    }
    return rootIsSvg && !reader.hasError();
}

bool IconFolder::open(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("icon folder %1 does not exist").arg(path);
        return false;
    }
    if (!info.isDir()) {
        *error = QStringLiteral("icon folder %1 is not a folder").arg(path);
        return false;
    }
    if (!info.isReadable() || !QDir(path).isReadable()) {
        *error = QStringLiteral("icon folder %1 cannot be read").arg(path);
        return false;
    }
    m_path = path;
    return true;
}

bool IconFolder::load(const QString &iconName, QByteArray *svg, QString *error) const
{
    // Has to come before the path is built: a name like "../a" would lead out of the folder.
    if (!isPlainName(iconName)) {
        *error = QStringLiteral("icon name \"%1\" does not resolve to a file name").arg(iconName);
        return false;
    }
    const QString path = QDir(m_path).filePath(iconName + QStringLiteral(".svg"));
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("icon \"%1\": no file %2").arg(iconName, path);
        return false;
    }
    QFile file(path);
    // A folder called NAME.svg passes the test for existence, so isFile is asked too.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("icon \"%1\": cannot read %2").arg(iconName, path);
        return false;
    }
    *svg = file.readAll();
    // The caller's svg already holds the bytes here, so on failure only the return value tells
    // that they are not usable.
    if (!isSvgDocument(*svg)) {
        *error = QStringLiteral("icon \"%1\": %2 is not an SVG document").arg(iconName, path);
        return false;
    }
    return true;
}

QStringList IconFolder::iconsOtherThan(const QSet<QString> &names) const
{
    QStringList others;
    const QFileInfoList files = QDir(m_path).entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        // Drops only the last suffix, matching load, which appends ".svg": "a.b.svg" is icon
        // "a.b".
        if (!names.contains(file.completeBaseName()))
            others << file.completeBaseName();
    }
    return others;
}
