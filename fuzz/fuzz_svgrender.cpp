// Icon bytes through the library's drawing steps, in a process without a GUI application (every host
// without Qt): the input limits, the document parse, the recolouring walk, and the painter with its
// render filter and drawing budget, into a PNG in a temporary folder.
#include "DomAttributeWalk.h"
#include "FuzzFolder.h"
#include "IconPainter.h"
#include "SvgInputLimits.h"

#include <QCoreApplication>
#include <QDomDocument>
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
    QDomDocument document;
    document.setContent(SvgInputLimits::accepts(svg) ? svg : QByteArray(), false);
    QDomElement root = document.documentElement();
    DomAttributeWalk::setAttributeRecursive(root, QStringLiteral("path"), QStringLiteral("fill"),
                                            QStringLiteral("white"));
    const QString path = FuzzFolder::instance().downloadDir() + QStringLiteral("/icon.png");
    IconPainter::paintToFile(document, 64, 48, path);
    QFile::remove(path);
    return 0;
}
