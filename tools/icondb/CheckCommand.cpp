// SPDX-License-Identifier: MIT
#include "CheckCommand.h"

#include "CommandLine.h"
#include "IconDbCheck.h"
#include "IconSetReader.h"
#include "ModelList.h"
#include "ToolOutput.h"

#include <QFileInfo>

namespace {

// The models of a model list, for checking a folder as icondb build would store it.
bool readModels(const QString &path, IconDbContent *content, QString *error)
{
    QVector<ModelEntry> entries;
    if (!ModelList::read(path, &entries, error))
        return false;
    content->withModelTable = true;
    for (const ModelEntry &entry : entries)
        content->models.append({entry.model, entry.icon});
    return true;
}

bool readSource(const QString &source, const QString &models, IconDbContent *content, QString *error)
{
    if (!QFileInfo(source).isDir())
        return IconSetReader::readDatabase(source, content, error);
    return IconSetReader::readFolder(source, content, error)
            && (models.isEmpty() || readModels(models, content, error));
}

}

int CheckCommand::run(const QStringList &arguments)
{
    CommandLine commandLine(QStringLiteral("check"), QStringLiteral("Check every icon."),
                            QStringLiteral("check DB|DIR"));
    const QCommandLineOption models(QStringLiteral("models"),
                                    QStringLiteral("With a folder: the model list to check it against."),
                                    QStringLiteral("MODELS.tsv"));
    commandLine.parser().addOption(models);
    int exitCode = 0;
    if (!commandLine.parse(arguments, 1, QStringLiteral("check needs exactly one database file or icon folder"),
                           &exitCode))
        return exitCode;
    const QString source = commandLine.values().at(0);
    IconDbContent content;
    QString error;
    if (!readSource(source, commandLine.parser().value(models), &content, &error)) {
        ToolOutput::error(error);
        return 1;
    }
    const CheckReport report = IconDbCheck::check(content);
    for (const QString &line : report.lines)
        ToolOutput::print(line + QLatin1Char('\n'));
    ToolOutput::print(report.summary());
    return report.blankIcons > 0 ? 1 : 0;
}
