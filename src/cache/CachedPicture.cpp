// SPDX-License-Identifier: MIT
#include "CachedPicture.h"

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// The C runtime's stat(): std::filesystem would split the path into components and allocate on every
// cache hit, which costs a fifth of the hit. The Windows runtime spells it _wstat64 and wants UTF-16.
bool CachedPicture::isUsable(const char *utf8Path)
{
#ifdef _WIN32
    struct _stat64 info;
    return _wstat64(QString::fromUtf8(utf8Path).toStdWString().c_str(), &info) == 0 && info.st_size > 0;
#else
    struct stat info;
    return ::stat(utf8Path, &info) == 0 && info.st_size > 0;
#endif
}

bool CachedPicture::isUsable(const QString &path)
{
    return isUsable(path.toUtf8().constData());
}
