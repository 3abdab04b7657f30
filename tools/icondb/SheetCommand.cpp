// SPDX-License-Identifier: MIT
#include "SheetCommand.h"

#include "CommandLine.h"
#include "ContactSheet.h"
#include "IconSetReader.h"
#include "ModelIcons.h"
#include "SizeArgument.h"
#include "ToolOutput.h"

#include <QSaveFile>

namespace {

// Turns an icon database into one PNG that shows all its models. run() goes through fixed stages:
// parseOptions() fills a SheetOptions, the database is read into an IconDbContent, entries() pairs
// each model with its SVG, and ContactSheet first measures and then draws. Measuring comes first
// so that an oversized sheet is refused before anything is drawn. A stage that fails prints its
// own message and ends the run with the exit code for that kind of failure.
constexpr int kMaxIconSize = 1024;
constexpr int kMaxColumns = 1000;
// 256 MiB of 32-bit pixels; a sheet is at least 90 pixels high, so this also keeps its width under
// libpng's limit of a million pixels.
constexpr qint64 kMaxSheetPixels = 64 * 1024 * 1024;

struct SheetOptions
{
    QString database;
    QString output;
    QVector<QSize> sizes;  // empty: kDefaultSize, fitted to each icon's proportions
    // Stands unless --columns is given, since readNumber() leaves it alone when the option is
    // absent.
    int columns = 8;
};

constexpr int kDefaultSize = 64;

// True with *value untouched when the option is absent, so the caller's default survives. On false
// the message is already printed and *value may hold the refused number, so the caller must stop.
bool readNumber(const CommandLine &commandLine, const QString &name, int max, int *value)
{
    const QCommandLineParser &parser = commandLine.parser();
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *value = parser.value(name).toInt(&ok);
    // Text that is no number clears ok; 0, negative numbers and anything above max fail the range
    // test.
    if (!ok || *value < 1 || *value > max) {
        commandLine.usageError(QStringLiteral("--%1 needs a whole number from 1 to %2").arg(name).arg(max));
        return false;
    }
    return true;
}

// False when the command ends here, with *exitCode set (help shown, or a malformed command line).
bool parseOptions(const QStringList &arguments, SheetOptions *options, int *exitCode)
{
    CommandLine commandLine(
            QStringLiteral("sheet DB OUT.png [--size WxH]... [--columns N]"),
            QStringLiteral("Draws every model of DB as the library does, in a light-style half above a dark-style\n"
                           "half: each icon on a grey cell with the model name under it, fitted into a %1-pixel\n"
                           "square, or with --size at each size asked, side by side, drawn over the whole size as\n"
                           "hosts that ask that size get it. Text in icons is drawn, as in Qt GUI hosts.")
                    .arg(kDefaultSize));
    commandLine.addOptions({
            {QStringLiteral("size"),
             QStringLiteral("A size hosts ask for (N or WIDTHxHEIGHT, sides up to %1); may be repeated.")
                     .arg(kMaxIconSize),
             QStringLiteral("WxH")},
            {QStringLiteral("columns"), QStringLiteral("Cells per row (default 8)."), QStringLiteral("N")},
    });
    // parse() sets *exitCode itself when it ends the command. From here on a false return can only
    // mean a bad option value, so 2 is set once for both checks below; on success run() ignores
    // it.
    if (!commandLine.parse(arguments, 2, QStringLiteral("sheet needs a database file and an output file"), exitCode))
        return false;
    *exitCode = 2;
    options->database = commandLine.values().at(0);
    options->output = commandLine.values().at(1);
    for (const QString &text : commandLine.parser().values(QStringLiteral("size"))) {
        QSize size;
        // read() allows long thin sizes within its pixel limit, so each side is checked here as
        // well: 2000x10 is only 20000 pixels but is refused for its width.
        if (!SizeArgument::read(text, &size) || size.width() > kMaxIconSize || size.height() > kMaxIconSize) {
            // The user's text goes in last, so a "%1" typed in it is not taken for a placeholder.
            commandLine.usageError(QStringLiteral("--size needs N or WIDTHxHEIGHT with sides from 1 to %1, not '%2'")
                                           .arg(kMaxIconSize)
                                           .arg(text));
            return false;
        }
        options->sizes.append(size);
    }
    return readNumber(commandLine, QStringLiteral("columns"), kMaxColumns, &options->columns);
}

// Every model with the icon the library draws for it.
QVector<SheetEntry> entries(const IconDbContent &content)
{
    QVector<SheetEntry> result;
    for (const auto &model : content.models)
        result.append({model.first, ModelIcons::svgFor(content, model.first)});
    return result;
}

}

int SheetCommand::run(const QStringList &arguments)
{
    SheetOptions options;
    int exitCode = 0;
    if (!parseOptions(arguments, &options, &exitCode))
        return exitCode;
    IconDbContent content;
    QString error;
    if (!IconSetReader::readDatabase(options.database, &content, &error)) {
        ToolOutput::error(error);
        return 1;
    }
    const QVector<SheetEntry> models = entries(content);
    // Without --size there is one 64x64 cell size and icons keep their proportions; with it, each
    // icon is drawn over the whole of each size given.
    const bool asked = !options.sizes.isEmpty();
    const ContactSheet layout(asked ? options.sizes : QVector<QSize>{QSize(kDefaultSize, kDefaultSize)},
                              asked ? ContactSheet::Fit::WholeSize : ContactSheet::Fit::Proportions, options.columns);
    const QSize size = layout.size(models.size());
    // The width is widened before multiplying, so the product cannot overflow int. 8192x8192 is
    // exactly the limit and passes; 8192x8193 is refused.
    if (qint64(size.width()) * size.height() > kMaxSheetPixels) {
        ToolOutput::error(
                QStringLiteral("a sheet of %1x%2 pixels is too large; use smaller --size values or other --columns")
                        .arg(size.width())
                        .arg(size.height()));
        return 1;
    }
    const QImage sheet = layout.draw(models);
    QSaveFile file(options.output);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or encoding leaves an existing sheet as it was.
    if (!file.open(QIODevice::WriteOnly) || !sheet.save(&file, "PNG") || !file.commit()) {
        ToolOutput::error(QStringLiteral("cannot write %1: %2").arg(options.output, file.errorString()));
        return 1;
    }
    ToolOutput::print(QStringLiteral("%1: %2 models, %3x%4 pixels\n")
                              .arg(options.output)
                              .arg(models.size())
                              .arg(sheet.width())
                              .arg(sheet.height()));
    return 0;
}
