// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>

// One folder of pictures, as a request reads it: its path in the platform's separators and, for the
// cache hit path, the same followed by a separator as UTF-8 bytes. Immutable once made, so requests
// read it without a lock; an empty one (no cache folder known) answers no hit.
class PictureFolder
{
public:
    PictureFolder() = default;
    explicit PictureFolder(const QString &path);

    const QString &path() const { return m_path; }
    const std::string &prefix() const { return m_prefix; }

private:
    const QString m_path;
    const std::string m_prefix;
};
