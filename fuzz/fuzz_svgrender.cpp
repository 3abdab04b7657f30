// SPDX-License-Identifier: MIT
// Icon bytes through the library's drawing steps, in a process without a GUI application (every host
// without Qt): the one pass over the bytes (input limits, recolouring, render filter, drawing budget and
// the embedded pictures' budget) and the painter with its drawing cost budget, into a PNG in a
// temporary folder.
#include "FuzzFolder.h"
#include "IconPainter.h"

#include <QCoreApplication>
#include <QFile>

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
    const QByteArray svg(reinterpret_cast<const char *>(data), int(size));
    const QString path = FuzzFolder::instance().downloadDir() + QStringLiteral("/icon.png");
    IconPainter::paintToFile(svg, IconStyle::Light, 64, 48, path);
    QFile::remove(path);
    return 0;
}
