// SPDX-License-Identifier: MIT
// Release feed bodies through the update worker's feed reading. The worker has no target folder, so a
// download address found in the feed cannot start a download and nothing reaches the network.
#include "UpdateIconDbProbe.h"

#include "FuzzFolder.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzFolder::instance();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    UpdateIconDbProbe worker(QString(), QString(), 0);
    QXmlStreamReader reader;
    reader.addData(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    worker.parseOnlineDbInfo(&reader);
    return 0;
}
