// SPDX-License-Identifier: MIT
#include "InfoCommand.h"

#include "CommandLine.h"
#include "IconDbSummary.h"
#include "ToolOutput.h"

namespace {

// The library draws every picture pure white or pure black: the stored value only marks the style.
QString describe(const QString &value, const QString &drawn)
{
    // With "#fff" stored as the light value this gives "#fff (marks the style; the library draws
    // pure white)". The colour word comes from the caller, not from the database.
    return value.isEmpty() ? QStringLiteral("(none)")
                           : QStringLiteral("%1 (marks the style; the library draws pure %2)").arg(value, drawn);
}

QString report(const IconDbSummary &summary)
{
    QString text = QStringLiteral("database version: %1\nstyle version: %2\ndark: %3\nlight: %4\n"
                                  "models: %5\nicons: %6\n")
                           .arg(summary.version)
                           .arg(summary.styleVersion)
                           .arg(describe(summary.dark, QStringLiteral("black")),
                                describe(summary.light, QStringLiteral("white")))
                           .arg(summary.models)
                           .arg(summary.icons);
    // The last part is either the word "none" or a count followed by one indented line per model,
    // with a tab between model and icon name.
    if (summary.modelsWithoutImage.isEmpty())
        return text + QStringLiteral("models without an image: none\n");
    text += QStringLiteral("models without an image: %1\n").arg(summary.modelsWithoutImage.size());
    for (const auto &model : summary.modelsWithoutImage)
        text += QStringLiteral("  %1\t%2\n").arg(model.first, model.second);
    return text;
}

}

// Parses the command line, reads the whole summary and only then prints, so a file that fails to
// read gives an error and no partial report.
int InfoCommand::run(const QStringList &arguments)
{
    CommandLine commandLine(
            QStringLiteral("info DB"),
            QStringLiteral("Prints the database version, the style version, the style colours (which only mark the\n"
                           "style: the library draws pure white and pure black), the number of\n"
                           "models and icons, and the models whose icon has no image. Exits with 1 on a\n"
                           "file that is not an icon database."));
    int exitCode = 0;
    // When parse returns false, the exit code is whatever it put into exitCode. Past this point
    // there is exactly one value, which at(0) below relies on.
    if (!commandLine.parse(arguments, 1, QStringLiteral("info needs exactly one database file"), &exitCode))
        return exitCode;
    IconDbSummary summary;
    QString error;
    if (!IconDbSummary::read(commandLine.values().at(0), &summary, &error)) {
        ToolOutput::error(error);
        // A file that cannot be read as an icon database ends with 1, apart from the codes parse
        // sets.
        return 1;
    }
    ToolOutput::print(report(summary));
    return 0;
}
