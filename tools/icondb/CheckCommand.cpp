// SPDX-License-Identifier: MIT
#include "CheckCommand.h"

#include "CheckedSaveFile.h"
#include "CommandLine.h"
#include "FindingSheet.h"
#include "IconCheck.h"
#include "IconDbCheck.h"
#include "IconSetReader.h"
#include "LibraryDrawing.h"
#include "ModelList.h"
#include "PixelComparison.h"
#include "SizeArgument.h"
#include "ToolOutput.h"

#include <QFileInfo>

namespace {

// Checks the icons of a database or folder and reports the findings. Arguments become
// CheckOptions, the source is read into an IconDbContent, and IconDbCheck turns that into a
// CheckReport, which is printed and, on request, also drawn as a sheet. The sizes asked for go to
// both the check and the sheet, so the two work from the same list. The report is printed before
// the sheet is tried, so a sheet that cannot be written does not cost the user the findings.
struct CheckOptions
{
    QString source;
    QString models;
    QString sheet;
    bool strict = false;
    bool tsv = false;
    QVector<QSize> sizes;
};

QString description()
{
    // Each arg() fills the lowest marker still open, so the nine calls below must stay in the
    // order %1 to %9; one call fills every %6. The limits come from the constants of the check
    // itself, which keeps the help in step with them. int() cuts the percentages off rather than
    // rounding: a share of 0.125 would read 12.
    return QStringLiteral(
                   "Draws every icon of a database, or every NAME.svg of a folder (with --models, checked as\n"
                   "icondb build would store it against that model list), through the library's own code: in\n"
                   "its own colours and recoloured light, fitted into squares of %1, %2 and %3 pixels, as hosts\n"
                   "without Qt get it; with --size, at each size asked instead, drawn over the whole size as\n"
                   "the library draws it. It reports, per icon with the models that use it:\n"
                   "  blank          the light picture has no opaque pixel (input limits, draw budget, nothing\n"
                   "                 drawn, or only <text>);\n"
                   "  keeps colours  at least %4 % of the light picture's opaque pixels (alpha >= %5) differ\n"
                   "                 from white by %6 or more in a channel;\n"
                   "  loses detail   at least %7 % of the original's edges (neighbouring pixels whose colour\n"
                   "                 differs by %6 or opacity by %8) have not even half that step within a\n"
                   "                 pixel in the light picture: details of other colours merge into one shape;\n"
                   "  text           <text> draws: left out without a Qt GUI application, and not recoloured\n"
                   "                 with one;\n"
                   "  stretched      a size asked is more than %9 % wider or taller than the icon's proportions\n"
                   "                 (its viewBox, else width and height).\n"
                   "Each finding gives its reason found in the markup and how to fix the icon. Models whose icon\n"
                   "is missing and icons no model uses are listed too. Exits with 1 when an icon will be blank\n"
                   "(with --strict on any finding, a model without its icon included), 2 on a wrong command line.")
            .arg(IconCheck::kSizes[0])
            .arg(IconCheck::kSizes[1])
            .arg(IconCheck::kSizes[2])
            .arg(int(IconCheck::kKeptColourShare * 100))
            .arg(PixelComparison::kOpaqueAlpha)
            .arg(PixelComparison::kColourStep)
            .arg(int(IconCheck::kLostEdgeShare * 100))
            .arg(PixelComparison::kAlphaStep)
            .arg(int(IconCheck::kStretchShare * 100));
}

// False when the command ends here, with *exitCode set (help shown, or a malformed command line).
bool parseOptions(const QStringList &arguments, CheckOptions *options, int *exitCode)
{
    CommandLine commandLine(QStringLiteral("check DB|DIR [--models MODELS.tsv] [--size WxH]... [--strict] "
                                           "[--format=tsv] [--sheet OUT.png]"),
                            description());
    // The options are named objects because the parser is asked for their values through them
    // after parsing.
    const QCommandLineOption models(QStringLiteral("models"),
                                    QStringLiteral("With a folder: the model list to check it against."),
                                    QStringLiteral("MODELS.tsv"));
    const QCommandLineOption strict(QStringLiteral("strict"), QStringLiteral("Exit with 1 on any finding."));
    // The default "text" is what value() returns when the option is absent, so the test of the
    // name below needs no case for that.
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("text (default), or tsv: a header line, then one line per finding:\n"
                                                   "icon, models, finding, share, reason, fix."),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption sheet(QStringLiteral("sheet"),
                                   QStringLiteral("Also draw each icon with a finding: original, light, dark."),
                                   QStringLiteral("OUT.png"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("A size the host asks for (N or WIDTHxHEIGHT); may be repeated."),
                                  QStringLiteral("WxH"));
    // The help lists the options in this order.
    commandLine.addOptions({models, size, strict, format, sheet});
    if (!commandLine.parse(arguments, 1, QStringLiteral("check needs exactly one database file or icon folder"),
                           exitCode))
        return false;
    // The comparison is case-sensitive, so "TSV" is refused rather than taken for tsv.
    const QString formatName = commandLine.parser().value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("tsv")) {
        commandLine.usageError(QStringLiteral("--format must be text or tsv, not '%1'").arg(formatName));
        *exitCode = 2;
        return false;
    }
    // values() gives every --size in the order typed: "--size 64 --size 48x24" appends two
    // entries. Without the option the loop does not run and sizes stays empty, which stands for
    // the standard squares named in the help.
    for (const QString &text : commandLine.parser().values(size)) {
        QSize asked;
        if (!SizeArgument::read(text, &asked)) {
            commandLine.usageError(SizeArgument::problem(text));
            *exitCode = 2;
            return false;
        }
        options->sizes.append(asked);
    }
    options->source = commandLine.values().at(0);
    // Empty when the option was not given; readSource() then skips the model list. The sheet path
    // below works the same way in run().
    options->models = commandLine.parser().value(models);
    options->sheet = commandLine.parser().value(sheet);
    options->strict = commandLine.parser().isSet(strict);
    options->tsv = formatName == QLatin1String("tsv");
    return true;
}

// The models of a model list, for checking a folder as icondb build would store it.
bool readModels(const QString &path, IconDbContent *content, QString *error)
{
    QVector<ModelEntry> entries;
    // The list is read into a local vector first, so a failure leaves content as it was.
    if (!ModelList::read(path, &entries, error))
        return false;
    // Records that models were supplied, independently of how many entries the list has.
    content->withModelTable = true;
    for (const ModelEntry &entry : entries)
        content->models.append({entry.model, entry.icon});
    return true;
}

// Whatever is not a directory is handed to the database reader, a path that does not exist
// included, so the message for a mistyped folder comes from there. models matters for a folder
// only.
bool readSource(const QString &source, const QString &models, IconDbContent *content, QString *error)
{
    if (!QFileInfo(source).isDir())
        return IconSetReader::readDatabase(source, content, error);
    // The icons are read first and the models are then added to the same content. An empty models
    // path counts as success and leaves the folder without a model list.
    return IconSetReader::readFolder(source, content, error)
            && (models.isEmpty() || readModels(models, content, error));
}

bool writeSheet(const QString &path, const CheckReport &report, const QVector<QSize> &sizes)
{
    const FindingSheet sheet(report, sizes);
    const QImage picture = sheet.draw();
    // A null picture gives empty bytes, so both a failed drawing and a failed encoding show up as
    // png.isEmpty() below.
    const QByteArray png = picture.isNull() ? QByteArray() : LibraryDrawing::png(picture);
    // Preset for the case of empty bytes, where write() is never called and nothing else would set
    // a message.
    QString error = QStringLiteral("the sheet cannot be drawn");
    if (png.isEmpty() || !CheckedSaveFile::write(path, png, &error)) {
        ToolOutput::error(QStringLiteral("cannot write %1: %2").arg(path, error));
        return false;
    }
    // Leaving icons out is not a failure: the file has been written, so this is only a notice and
    // the result stays true.
    if (sheet.omitted() > 0)
        ToolOutput::error(QStringLiteral("%1 shows the first %2 icons with findings; %3 more are not drawn")
                                  .arg(path)
                                  .arg(sheet.shown())
                                  .arg(sheet.omitted()));
    return true;
}

}

int CheckCommand::run(const QStringList &arguments)
{
    CheckOptions options;
    int exitCode = 0;
    if (!parseOptions(arguments, &options, &exitCode))
        return exitCode;
    IconDbContent content;
    QString error;
    // Input that cannot be read gives 1, the same code as a blank icon; 2 is kept for the command
    // line.
    if (!readSource(options.source, options.models, &content, &error)) {
        ToolOutput::error(error);
        return 1;
    }
    const CheckReport report = IconDbCheck::check(content, options.sizes);
    ToolOutput::print(options.tsv ? report.tsv() : report.text());
    // A sheet that was asked for but not written gives 1 even when the report has no findings.
    if (!options.sheet.isEmpty() && !writeSheet(options.sheet, report, options.sizes))
        return 1;
    // The conditional applies to the whole || expression. A blank icon gives 1 with or without
    // --strict; a report whose only finding is lost detail gives 0 without it and 1 with it.
    return report.hasBlankIcon() || (options.strict && report.hasFinding()) ? 1 : 0;
}
