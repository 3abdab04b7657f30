// SPDX-License-Identifier: MIT
#include "RenderCommand.h"

#include "CheckedSaveFile.h"
#include "CommandLine.h"
#include "IconPainter.h"
#include "IconSetReader.h"
#include "LibraryDrawing.h"
#include "ModelIcons.h"
#include "SizeArgument.h"
#include "ToolOutput.h"

namespace {

// Draws one model's icon into a PNG file. The arguments are checked first, then the database is
// read, the model resolved to SVG bytes, and the picture drawn, encoded and saved, with a message
// and an early return at the first failure. A bad size or style returns 2, a failing database,
// drawing or write 1. Styles match in exact lower case.
bool readStyle(const QString &text, IconStyle *style)
{
    if (text == QLatin1String("light"))
        *style = IconStyle::Light;
    else if (text == QLatin1String("dark"))
        *style = IconStyle::Dark;
    else
        return false;
    return true;
}

}

int RenderCommand::run(const QStringList &arguments)
{
    CommandLine commandLine(
            QStringLiteral("render DB MODEL SIZE OUT.png [--style light|dark]"),
            QStringLiteral("Draws the picture the library hands a host without Qt for MODEL: its icon, or the default\n"
                           "model's when it has none, recoloured in the style (default light), drawn over a\n"
                           "transparent picture of SIZE (N for NxN, or WIDTHxHEIGHT; at most %1 pixels) and\n"
                           "encoded as the library encodes its cache files. OUT.png is replaced.")
                    .arg(IconPainter::kMaxPixels));
    const QCommandLineOption styleOption(QStringLiteral("style"), QStringLiteral("light or dark (default light)."),
                                         QStringLiteral("STYLE"), QStringLiteral("light"));
    commandLine.addOption(styleOption);
    int exitCode = 0;
    if (!commandLine.parse(arguments, 4, QStringLiteral("render needs a database, a model, a size and an output file"),
                           &exitCode))
        return exitCode;
    const QStringList values = commandLine.values();
    QSize size;
    IconStyle style = IconStyle::Light;
    // Size and style are settled before the database is opened, so a mistyped argument is reported
    // as such even when the database is missing too.
    if (!SizeArgument::read(values.at(2), &size)) {
        commandLine.usageError(SizeArgument::problem(values.at(2)));
        return 2;
    }
    // Without --style the option's own default "light" goes through the same check.
    if (!readStyle(commandLine.parser().value(styleOption), &style)) {
        commandLine.usageError(QStringLiteral("--style must be light or dark"));
        return 2;
    }
    IconDbContent content;
    QString error;
    if (!IconSetReader::readDatabase(values.at(0), &content, &error)) {
        ToolOutput::error(error);
        return 1;
    }
    // Text is left out because the picture stands for what a host without Qt gets. An unlisted
    // model is no error here: svgFor falls back to the default model's icon.
    const QImage picture = LibraryDrawing::recoloured(ModelIcons::svgFor(content, values.at(1)), style, size,
                                                      LibraryDrawing::Text::Left);
    // A null picture and a failed encoding both end as empty bytes, so one message covers both.
    const QByteArray png = picture.isNull() ? QByteArray() : LibraryDrawing::png(picture);
    if (png.isEmpty()) {
        ToolOutput::error(
                QStringLiteral("no picture of %1x%2 pixels can be drawn").arg(size.width()).arg(size.height()));
        return 1;
    }
    // Reached only with complete PNG bytes, so a drawing that fails leaves an existing OUT.png
    // untouched.
    if (!CheckedSaveFile::write(values.at(3), png, &error)) {
        ToolOutput::error(QStringLiteral("cannot write %1: %2").arg(values.at(3), error));
        return 1;
    }
    return 0;
}
