// SPDX-License-Identifier: MIT
// Icon bytes through the library's drawing steps, in a process without a GUI application (every host
// without Qt): the one pass over the bytes (input limits, recolouring, render filter, drawing budget and
// the embedded pictures' budget), the painter with its drawing cost budget and the PNG encoder, in
// memory.
#include "FuzzFolder.h"
#include "IconPainter.h"
#include "PngEncoder.h"

#include <QCoreApplication>
#include <QImage>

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
    PngEncoder::encode(IconPainter::paint(svg, IconStyle::Light, 64, 48));
    return 0;
}
