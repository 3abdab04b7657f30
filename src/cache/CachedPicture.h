// SPDX-License-Identifier: MIT
#pragma once

class QString;

// When a file in the icon cache is an answer. A picture is written under a temporary name and renamed
// into place, so a file under its final name is complete, but a power cut can still leave one empty:
// such a file is drawn again instead of being served for ever. One stat() either way.
class CachedPicture
{
public:
    static bool isUsable(const char *utf8Path);
    static bool isUsable(const QString &path);
};
