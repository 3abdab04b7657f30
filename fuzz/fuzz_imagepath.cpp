// SPDX-License-Identifier: MIT
// Model names and sizes through the C interface of one instance on the sample database, in a host
// without Qt. An input is the width and the height (4 bytes each, little-endian) and the model name
// (the remaining bytes, cut at the first zero byte). Every answer must be a file in the cache folder;
// it is removed afterwards, so that every run draws.
#include "IconDbNames.h"
#include "TalServerIconLib.h"

#include "FuzzFolder.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
TalIconLibHandle g_handle = nullptr;

void endInstance()
{
    UninitialIconLibDll(g_handle);
}

int32_t readInt32(const uint8_t *data)
{
    const uint32_t value =
            uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const FuzzFolder &folder = FuzzFolder::instance();
    if (!QFile::copy(FuzzFolder::sampleDb(), folder.appDir() + IconDbNames::kShippedDbFile))
        std::abort();
    const QByteArray appDir = QFile::encodeName(folder.appDir());
    const QByteArray downloadDir = QFile::encodeName(folder.downloadDir());
    const QByteArray feed = folder.unreachableFeed().toUtf8();
    g_handle = InitialIconLibDll(appDir.constData(), downloadDir.constData(), 0, feed.constData(), 0);
    std::atexit(endInstance);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const int width = readInt32(data);
    const int height = readInt32(data + 4);
    const std::string model(reinterpret_cast<const char *>(data + 8), size - 8);

    char answer[4096];
    GetImagePath(g_handle, model.c_str(), width, height, answer);
    FuzzFolder::instance().checkAnswer(answer, sizeof answer);
    QFile::remove(QString::fromUtf8(answer));
    return 0;
}
