// SPDX-License-Identifier: MIT
#include "BuildCommand.h"

#include "CommandLine.h"
#include "IconDbCheck.h"
#include "IconDbNames.h"
#include "IconDbWriter.h"
#include "IconFolder.h"
#include "ModelList.h"
#include "ToolOutput.h"

#include <QColor>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QSet>

namespace {

// Turns a command line into one icon database. The options are parsed into a BuildOptions, the
// model list and the icons it names are gathered into an IconDbContent, and that content is
// checked and then handed to the writer. Nothing goes to the output path until the content is
// complete in memory, so an error in the input ends the run before the writer is called. Warnings
// share ToolOutput::error with real errors but leave the exit code alone.
struct BuildOptions
{
    QString output;
    QString models;
    QString icons;
    int version = 0;
    int styleVersion = 0;
    QString dark;
    QString light;
};

// #rgb, #rrggbb or an SVG colour name, as the help says; Qt would also take alpha and 12-bit forms.
bool isAllowedColour(const QString &value)
{
    // The group of three hex digits may occur once or twice: #0af and #00aaff match, while the
    // four digits of #80af and the eight of #ff00aaff do not.
    if (value.startsWith(QLatin1Char('#')))
        return QRegularExpression(QStringLiteral("^#(?:[0-9a-fA-F]{3}){1,2}$")).match(value).hasMatch();
    // colorNames() lists "transparent" beside the SVG names, so it has to be ruled out separately.
    // The names in that list are lower case, hence toLower(), which lets "Navy" through.
    return value.compare(QLatin1String("transparent"), Qt::CaseInsensitive) != 0
            && QColor::colorNames().contains(value.toLower());
}

// Stores the text before checking it, so on false *value holds the rejected colour and must not be
// used. An option that was not given yields its default from parseOptions, which goes through the
// same check.
bool readColour(const CommandLine &commandLine, const QString &name, QString *value)
{
    *value = commandLine.parser().value(name);
    if (!isAllowedColour(*value)) {
        commandLine.usageError(
                QStringLiteral("--%1 needs #rgb, #rrggbb or an SVG colour name, not \"%2\"").arg(name, *value));
        return false;
    }
    return true;
}

// least is the smallest accepted value, and the hint about version 0 is added only when it is
// above zero. With least 1, "0" is refused with the hint; with least 0, "0" is accepted and "-1"
// is refused without it.
bool readNumber(const CommandLine &commandLine, const QString &name, int least, int *value)
{
    bool ok = false;
    *value = commandLine.parser().value(name).toInt(&ok);
    // toInt() clears ok for text that is no number and for values beyond int, such as 3000000000,
    // and returns 0 then. Testing the range alone would let such input pass as 0 where least is 0.
    if (!ok || *value < least) {
        // A database of version 0 is never newer than any installed one, so no feed can offer it.
        commandLine.usageError(
                QStringLiteral("--%1 needs a whole number of %2 or more%3")
                        .arg(name)
                        .arg(least)
                        .arg(least > 0 ? QStringLiteral(" (version 0 is never offered as newer)") : QString()));
        return false;
    }
    return true;
}

// False when the command ends here, with *exitCode set (help shown, or a malformed command line).
bool parseOptions(const QStringList &arguments, BuildOptions *options, int *exitCode)
{
    CommandLine commandLine(
            QStringLiteral("build OUT.db --models MODELS.tsv --icons DIR --version N --style-version M\n"
                           "                    [--dark COLOUR] [--light COLOUR]"),
            QStringLiteral("Builds an icon database from a model list and a folder of SVG files.\n"
                           "\n"
                           "Model list (MODELS.tsv): UTF-8 text, one model per line:\n"
                           "  MODEL<TAB>ICON\n"
                           "ICON is the base name of an SVG file in DIR (ICON.svg). Blanks around fields are ignored;\n"
                           "blank lines and lines starting with '#' are skipped. Model names are stored in lower case\n"
                           "and must be unique in any letter case. One model must be \"default\": its icon is served\n"
                           "for models the database does not know, and should be ic_nas_0b_t1.\n"
                           "Only icons named in the list are stored. On any error nothing is written. COLOUR is #rgb,\n"
                           "#rrggbb or an SVG colour name. The library always draws the light style pure white and\n"
                           "the dark style pure black: the colour values only mark the style (they are part of the\n"
                           "key of the host's picture folder), they do not change the pictures. What icondb check\n"
                           "finds is printed as warnings, icons in DIR that no model uses too."));
    const QCommandLineParser &parser = commandLine.parser();
    commandLine.addOptions({
            {QStringLiteral("models"), QStringLiteral("Model list file."), QStringLiteral("MODELS.tsv")},
            {QStringLiteral("icons"), QStringLiteral("Folder of SVG icons."), QStringLiteral("DIR")},
            {QStringLiteral("version"), QStringLiteral("Database version (PRAGMA user_version), 1 or more."),
             QStringLiteral("N")},
            {QStringLiteral("style-version"), QStringLiteral("Style version."), QStringLiteral("M")},
            {QStringLiteral("dark"), QStringLiteral("Colour value that marks the dark style."), QStringLiteral("VALUE"),
             QStringLiteral("#000000")},
            {QStringLiteral("light"), QStringLiteral("Colour value that marks the light style."),
             QStringLiteral("VALUE"), QStringLiteral("#ffffff")},
    });
    // Also ends the command for --help, with exit code 0. That happens before the required options
    // are looked at, so help can be had without them.
    if (!commandLine.parse(arguments, 1, QStringLiteral("build needs exactly one output file"), exitCode))
        return false;
    *exitCode = 2;
    // These four have no default. Without this test a missing --models would go on as an empty
    // path, and a missing --version would be reported as a bad number. --dark and --light are not
    // listed because they fall back to their defaults.
    for (const char *required : {"models", "icons", "version", "style-version"}) {
        if (!parser.isSet(QLatin1String(required))) {
            commandLine.usageError(QStringLiteral("build needs --%1").arg(QLatin1String(required)));
            return false;
        }
    }
    // parse() was asked for exactly one value, so at(0) exists.
    options->output = commandLine.values().at(0);
    options->models = parser.value(QStringLiteral("models"));
    options->icons = parser.value(QStringLiteral("icons"));
    // The chain stops at the first bad value, so one usage error is printed at most. *exitCode is
    // still 2 even when all four succeed; the caller may read it only after false.
    return readColour(commandLine, QStringLiteral("dark"), &options->dark)
            && readColour(commandLine, QStringLiteral("light"), &options->light)
            && readNumber(commandLine, QStringLiteral("version"), 1, &options->version)
            && readNumber(commandLine, QStringLiteral("style-version"), 0, &options->styleVersion);
}

// Fills content's models and icons. On false it may be partly filled, and the caller has to drop
// it.
bool collectContent(const BuildOptions &options, IconDbContent *content)
{
    QString error;
    QVector<ModelEntry> entries;
    IconFolder folder;
    // The folder is not opened when the model list fails, so error holds the message of the step
    // that went wrong.
    if (!ModelList::read(options.models, &entries, &error) || !folder.open(options.icons, &error)) {
        ToolOutput::error(error);
        return false;
    }
    // Names of the icons already in content. Several models may share an icon: a and b with x, and
    // c with y, give three model rows but two icons.
    QSet<QString> stored;
    for (const ModelEntry &entry : entries) {
        // Must come before the test for stored icons below, or the second model of a shared icon
        // would lose its row.
        content->models.append({entry.model, entry.icon});
        // Only a warning: the icon named for "default" is loaded and stored like the others.
        if (entry.model == QLatin1String("default") && entry.icon != IconDbNames::kDefaultIconName)
            ToolOutput::error(QStringLiteral("warning: \"default\" uses %1; the library serves its shared "
                                             "default picture only for %2")
                                      .arg(entry.icon, IconDbNames::kDefaultIconName));
        if (stored.contains(entry.icon))
            continue;
        QByteArray svg;
        // One icon that cannot be loaded ends the whole build. The line reported is that of the
        // first model naming the icon, because the loop gets no further.
        if (!folder.load(entry.icon, &svg, &error)) {
            ToolOutput::error(QStringLiteral("%1, line %2 (model %3): %4")
                                      .arg(options.models)
                                      .arg(entry.line)
                                      .arg(entry.model, error));
            return false;
        }
        content->icons.append({entry.icon, svg});
        stored.insert(entry.icon);
    }
    // Has to wait for the end of the loop: only then does stored hold every icon name in the list,
    // so that what is left over in the folder is really unused.
    const QStringList unused = folder.iconsOtherThan(stored);
    if (!unused.isEmpty())
        ToolOutput::error(QStringLiteral("warning: %1 in %2 no model uses, not stored: %3")
                                  .arg(unused.size() == 1 ? QStringLiteral("1 icon")
                                                          : QStringLiteral("%1 icons").arg(unused.size()),
                                       options.icons, unused.join(QStringLiteral(", "))));
    return true;
}

}

int BuildCommand::run(const QStringList &arguments)
{
    BuildOptions options;
    int exitCode = 0;
    if (!parseOptions(arguments, &options, &exitCode))
        return exitCode;
    IconDbContent content;
    content.userVersion = options.version;
    // "version" here is the style version; the database version travels separately in userVersion.
    content.styles = {{QStringLiteral("version"), options.styleVersion},
                      {QStringLiteral("dark"), options.dark},
                      {QStringLiteral("light"), options.light}};
    if (!collectContent(options, &content))
        return 1;
    // The report is a temporary that is gone before the loop body runs. This works because
    // warnings() returns its list by value, which the loop keeps alive; a reference into the
    // report would dangle.
    for (const QString &line : IconDbCheck::check(content).warnings())
        ToolOutput::error(QStringLiteral("warning: ") + line);
    QString error;
    // Runs whatever warnings were printed. The summary below is printed only once the write has
    // succeeded.
    if (!IconDbWriter::write(options.output, content, &error)) {
        ToolOutput::error(QStringLiteral("cannot write %1: %2").arg(options.output, error));
        return 1;
    }
    ToolOutput::print(QStringLiteral("%1: %2 models, %3 icons, version %4, style version %5\n")
                              .arg(options.output)
                              .arg(content.models.size())
                              .arg(content.icons.size())
                              .arg(options.version)
                              .arg(options.styleVersion));
    return 0;
}
