// SPDX-License-Identifier: MIT
#include "ExportCommand.h"

#include "CheckedSaveFile.h"
#include "CommandLine.h"
#include "IconDbSummary.h"
#include "IconFolder.h"
#include "IconSetReader.h"
#include "ToolOutput.h"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace {

// Used both for the file that writeFolder() writes and for the path in the printed build command,
// so the two agree.
const QString kModelList = QStringLiteral("models.tsv");

// The icondb build command that makes the database again from the folder.
QString buildCommand(const QString &folder, const IconDbSummary &summary)
{
    QString command = QStringLiteral("icondb build OUT.db --models %1 --icons %2 --version %3 --style-version %4")
                              .arg(QDir(folder).filePath(kModelList), folder)
                              .arg(summary.version)
                              .arg(summary.styleVersion);
    // An empty style has no option in the command at all, rather than an option with an empty
    // value.
    if (!summary.dark.isEmpty())
        command += QStringLiteral(" --dark \"%1\"").arg(summary.dark);
    if (!summary.light.isEmpty())
        command += QStringLiteral(" --light \"%1\"").arg(summary.light);
    return command;
}

// Two comment lines starting with "#", then one line per model: name, tab, icon name. The command
// is stored in the folder itself, so it is still at hand when the printed output is gone.
QByteArray modelList(const IconDbContent &content, const QString &command)
{
    QByteArray text = "# Written by icondb export; make the database again with\n# " + command.toUtf8() + "\n";
    for (const auto &model : content.models)
        text += model.first.toUtf8() + '\t' + model.second.toUtf8() + '\n';
    return text;
}

// What keeps icondb build from making the same content again; empty when nothing does.
QStringList obstacles(const IconDbContent &content)
{
    // Works in passes because each check needs the full set from the one before: all icon names
    // are known before models are compared with them, and all used names before icons are called
    // unused. An icon or model can appear in several problems.
    QStringList problems;
    QSet<QString> icons;
    for (const auto &icon : content.icons) {
        icons.insert(icon.first);
        if (!IconFolder::isSvgDocument(icon.second))
            problems << QStringLiteral("icon %1 is not an SVG document; build refuses it").arg(icon.first);
    }
    QSet<QString> used;
    for (const auto &model : content.models) {
        used.insert(model.second);
        if (!icons.contains(model.second))
            problems << QStringLiteral("model %1: its icon %2 is missing; build refuses the list until %2.svg is added")
                                .arg(model.first, model.second);
        // A tab would be taken for the separator and a leading "#" for a comment. Outer blanks and
        // capital letters are reported too: "AP1" and " ap1" are both named here, "ap1" is not.
        if (model.first.contains(QLatin1Char('\t')) || model.first.trimmed() != model.first
            || model.first.toLower() != model.first || model.first.startsWith(QLatin1Char('#')))
            problems << QStringLiteral("model \"%1\" cannot be written as a model list line").arg(model.first);
    }
    // Also true for a database without any models.
    if (std::none_of(content.models.cbegin(), content.models.cend(),
                     [](const QPair<QString, QString> &model) { return model.first == QLatin1String("default"); }))
        problems << QStringLiteral("no \"default\" model; build refuses the list");
    for (const auto &icon : content.icons) {
        if (!used.contains(icon.first))
            problems << QStringLiteral("icon %1: no model uses it; build does not store it").arg(icon.first);
    }
    return problems;
}

// Prints the reason itself, so callers only need to pass the failure on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (CheckedSaveFile::write(path, bytes, &error))
        return true;
    ToolOutput::error(QStringLiteral("cannot write %1: %2").arg(path, error));
    return false;
}

bool prepareFolder(const QString &path)
{
    const QDir folder(path);
    // Hidden files count as content too. A folder that does not exist yet passes this test and is
    // made below.
    if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        ToolOutput::error(QStringLiteral("%1 is not empty; export writes into a new or empty folder").arg(path));
        return false;
    }
    // Makes missing parent folders as well, and succeeds when the folder is already there.
    if (!QDir().mkpath(path)) {
        ToolOutput::error(QStringLiteral("cannot make the folder %1").arg(path));
        return false;
    }
    return true;
}

// Writes the icons first and the model list last, so the list appears only after every icon was
// written. The first failure stops the export and leaves the files written so far; prepareFolder()
// then refuses the folder until it is emptied.
bool writeFolder(const QString &path, const IconDbContent &content, const QString &command)
{
    for (const auto &icon : content.icons) {
        // The icon name becomes part of a path, so it has to be a plain file name before anything
        // is written under it.
        if (!IconFolder::isPlainName(icon.first)) {
            ToolOutput::error(QStringLiteral("icon name \"%1\" is not a file name; not written").arg(icon.first));
            return false;
        }
        if (!writeFile(QDir(path).filePath(icon.first + QStringLiteral(".svg")), icon.second))
            return false;
    }
    return writeFile(QDir(path).filePath(kModelList), modelList(content, command));
}

}

int ExportCommand::run(const QStringList &arguments)
{
    CommandLine commandLine(
            QStringLiteral("export DB DIR"),
            QStringLiteral("Writes the model list (DIR/models.tsv) and every icon as DIR/ICON.svg, into a new or\n"
                           "empty folder, and prints the icondb build command that makes a database of the\n"
                           "same content again. Reports what build would not make again (models whose\n"
                           "icon is missing, icons no model uses, icons that are no SVG document)."));
    int exitCode = 0;
    if (!commandLine.parse(arguments, 2, QStringLiteral("export needs a database file and a folder"), &exitCode))
        return exitCode;
    const QString database = commandLine.values().at(0);
    const QString folder = commandLine.values().at(1);
    IconDbContent content;
    IconDbSummary summary;
    QString error;
    // The summary is read only when the content could be read, so error holds the message of the
    // step that failed.
    if (!IconSetReader::readDatabase(database, &content, &error) || !IconDbSummary::read(database, &summary, &error)) {
        ToolOutput::error(error);
        return 1;
    }
    // Made before anything is written, because the same text goes into the model list and onto the
    // screen.
    const QString command = buildCommand(folder, summary);
    // The order matters: the emptiness test has to run before the first file is written.
    if (!prepareFolder(folder) || !writeFolder(folder, content, command))
        return 1;
    ToolOutput::print(QStringLiteral("%1: %2 models, %3 icons\n%4\n")
                              .arg(folder)
                              .arg(content.models.size())
                              .arg(content.icons.size())
                              .arg(command));
    // Checked after the files are written: the export is complete even when problems are found,
    // and these only turn the exit code into 1.
    const QStringList problems = obstacles(content);
    for (const QString &problem : problems)
        ToolOutput::error(QStringLiteral("warning: ") + problem);
    return problems.isEmpty() ? 0 : 1;
}
