// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// The folder of SVG icons that a model list refers to: icon NAME is the file NAME.svg in it.
class IconFolder
{
public:
    // Sets error and returns false when path is not an existing, readable folder.
    bool open(const QString &path, QString *error);

    // Reads the icon's SVG bytes. Fails with error when the name is not a plain file name, the file
    // is missing or unreadable, or it is not a well-formed XML document whose root is <svg>.
    bool load(const QString &iconName, QByteArray *svg, QString *error) const;

    // The icons (NAME of each NAME.svg) in the folder that names does not hold, sorted.
    QStringList iconsOtherThan(const QSet<QString> &names) const;

    // True for names that are a file name of their own (no folder, not "." or "..").
    static bool isPlainName(const QString &name);
    // True for well-formed XML whose root element is <svg>, what load accepts.
    static bool isSvgDocument(const QByteArray &bytes);

private:
    QString m_path;
};
