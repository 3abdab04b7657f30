// SPDX-License-Identifier: MIT
#include "FuzzFolder.h"

#include "CacheNames.h"
#include "IconDbNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the process by abort, so that libFuzzer reports a failed setup or a wrong answer as a crash
// of the current input.
[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

void makePath(const QString &path)
{
    // mkpath also makes missing parents and succeeds for a folder that already exists.
    if (!QDir().mkpath(path))
        fail("cannot make folder", path);
}

}

FuzzFolder &FuzzFolder::instance()
{
    // Built at the first call, which sets the environment too, so targets call this before they
    // create the application object or a library instance. An exit handler registered after that
    // call runs before the folder is destroyed.
    static FuzzFolder folder;
    return folder;
}

FuzzFolder::FuzzFolder()
{
    if (!m_root.isValid())
        fail("cannot make temporary folder", m_root.errorString());
    const QString home = m_root.filePath(QStringLiteral("home"));
    makePath(home + QStringLiteral("/.local/share"));
    makePath(home + QStringLiteral("/.config"));
    makePath(home + QStringLiteral("/.cache"));
    makePath(home + QStringLiteral("/runtime"));
    // Qt warns about a runtime folder that others than its owner can access.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/runtime")));
    // Millions of runs: the library's debug lines would only slow them; its warnings stay.
    qputenv("QT_LOGGING_RULES", "iconlib.debug=false");

    makePath(downloadDir());
    makePath(appDir() + QStringLiteral("sqldrivers"));
    const QDir drivers(QStringLiteral(ICONLIB_BUILT_APP_DIR "/sqldrivers"));
    // The list is also empty when the folder does not exist.
    const QStringList files = drivers.entryList(QDir::Files);
    if (files.isEmpty())
        fail("no SQLite driver in", drivers.path());
    for (const QString &file : files) {
        if (!QFile::copy(drivers.filePath(file), appDir() + QStringLiteral("sqldrivers/") + file))
            fail("cannot copy", drivers.filePath(file));
    }
}

QString FuzzFolder::appDir() const
{
    // Ends in a slash, so callers append a file name directly; downloadDir() has none.
    return m_root.filePath(QStringLiteral("app")) + QLatin1Char('/');
}

QString FuzzFolder::downloadDir() const
{
    return m_root.filePath(QStringLiteral("download"));
}

QString FuzzFolder::cacheDir() const
{
    // Asked at each call: a Qt host's application name adds a level to the per-user data folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
            + QLatin1String(CacheNames::kVendorFolder) + QLatin1Char('/') + QLatin1String(CacheNames::kIconFolder);
    // The targets remove what they find there.
    if (!folder.startsWith(m_root.path() + QLatin1Char('/')))
        fail("cache folder outside the temporary folder", folder);
    // The slash in the check above matters: with a root of /tmp/a, the folder /tmp/ab/x must not
    // pass.
    return folder;
}

QString FuzzFolder::unreachableFeed() const
{
    // The no-feed folder is not created here, so opening this file URL fails without any network
    // access.
    return QUrl::fromLocalFile(m_root.filePath(QStringLiteral("no-feed/SoftwareReleaseS.xml"))).toString();
}

QString FuzzFolder::sampleDb()
{
    return QStringLiteral(ICONLIB_BUILT_APP_DIR "/") + IconDbNames::kShippedDbFile;
}

void FuzzFolder::writeFile(const QString &path, const char *data, size_t size)
{
    // Truncation keeps a short input from ending in the tail of a longer earlier one; size 0
    // leaves an empty file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data, qint64(size)) != qint64(size))
        fail("cannot write", path);
}

void FuzzFolder::checkAnswer(const char *answer, size_t capacity) const
{
    // Comes first because fromUtf8 below reads up to the zero byte.
    if (!memchr(answer, '\0', capacity))
        fail("answer not terminated within its buffer", QString());
    // Pictures lie in a folder of the cache folder per style and database.
    const QFileInfo info(QString::fromUtf8(answer));
    // Goes up two levels: CACHE/s/p.png gives CACHE/s, then CACHE. A picture directly in CACHE or
    // one level deeper aborts, as does a path ending in a slash. Whether the file exists is not
    // checked.
    if (QFileInfo(info.absolutePath()).absolutePath() != cacheDir() || info.fileName().isEmpty())
        fail("answer outside the cache folder", info.filePath());
}
