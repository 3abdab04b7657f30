// SPDX-License-Identifier: MIT
// Icons whose document type declaration has an internal subset, through the library's drawing: the
// input up to its first NUL is the subset, the rest the content of an <svg> root element, so that
// every input declares something (entities, parameter entities, attribute lists, notations) and the
// document may use it. On the way it checks what the input limits promise: their reading never makes
// more than twice as many characters of the document as it has bytes (references never expand to more
// than they take; the first element taking a default value from the declaration is the last read),
// whatever the declaration holds. Then the painter draws it and the encoder makes a PNG of it, in memory.
#include "FuzzFolder.h"
#include "IconPainter.h"
#include "PngEncoder.h"
#include "SvgInputLimits.h"

#include <QCoreApplication>
#include <QImage>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray document(const QByteArray &input)
{
    const int split = input.indexOf('\0');
    const QByteArray subset = split < 0 ? input : input.left(split);
    const QByteArray content = split < 0 ? QByteArray() : input.mid(split + 1);
    return "<!DOCTYPE svg [" + subset
            + "]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
              "viewBox=\"0 0 16 16\">"
            + content + "</svg>";
}

}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzFolder::instance();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray svg = document(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    qint64 characters = 0;
    SvgInputLimits::read(svg, [&](const QXmlStreamReader &reader) {
        characters += reader.text().size();
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            characters += attribute.value().size();
    });
    if (characters > 2 * qint64(svg.size())) {
        std::fprintf(stderr, "the limits read %lld characters of %d bytes\n", characters, svg.size());
        std::abort();
    }
    PngEncoder::encode(IconPainter::paint(svg, IconStyle::Light, 64, 48));
    return 0;
}
