// SPDX-License-Identifier: MIT
// Bytes as an icon database file, through the C interface in a Qt host: written as ICONDB_FUZZ_FILE
// (the shipped deviceicon.db in the application folder, or the downloaded deviceicon_dl.db beside the
// sample database as the shipped one), then one instance opens it, answers a few requests and ends.
// The release feed address names no file, so the update check fails at once and offline.
#include "IconDbNames.h"
#include "TalServerIconLib.h"

#include "FuzzFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// A model of the sample database, one that only the newer sample database knows, one that no database
// knows, and the name of the default row.
const char *const kModels[] = {"ZN-100", "ZN-660", "ZX-9999", "default"};
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzFolder::instance();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzFolder &folder = FuzzFolder::instance();
    const QString appDb = folder.appDir() + IconDbNames::kShippedDbFile;
    const QString downloadedDb = folder.downloadDir() + QLatin1Char('/') + IconDbNames::kDownloadedDbFile;
    const bool shipped = ICONDB_FUZZ_SHIPPED;
    if (!shipped && !QFile::exists(appDb) && !QFile::copy(FuzzFolder::sampleDb(), appDb))
        std::abort();
    FuzzFolder::writeFile(shipped ? appDb : downloadedDb, reinterpret_cast<const char *>(data), size);

    const QByteArray appDir = QFile::encodeName(folder.appDir());
    const QByteArray downloadDir = QFile::encodeName(folder.downloadDir());
    const QByteArray feed = folder.unreachableFeed().toUtf8();
    // Either style, by the input.
    TalIconLibHandle handle =
            InitialIconLibDll(appDir.constData(), downloadDir.constData(), int(size % 2), feed.constData(), 0);
    char answer[4096];
    for (const char *model : kModels) {
        GetImagePath(handle, model, 32, 24, answer);
        folder.checkAnswer(answer, sizeof answer);
    }
    UninitialIconLibDll(handle);

    // Everything below was written by this input or by the library for it.
    QDir(folder.cacheDir()).removeRecursively();
    QDir(folder.downloadDir() + QLatin1Char('/') + IconDbNames::kStagingFolder).removeRecursively();
    QFile::remove(shipped ? appDb : downloadedDb);
    return 0;
}
