#include "CheckCommand.h"

#include "CommandLine.h"
#include "IconDbCheck.h"
#include "IconSetReader.h"
#include "ToolOutput.h"

#include <QFileInfo>

int CheckCommand::run(const QStringList &arguments)
{
    CommandLine commandLine(QStringLiteral("check"), QStringLiteral("Check every icon."), QStringLiteral("check DB|DIR"));
    int exitCode = 0;
    if (!commandLine.parse(arguments, 1, QStringLiteral("check needs exactly one database file or icon folder"),
                           &exitCode))
        return exitCode;
    const QString source = commandLine.values().at(0);
    IconDbContent content;
    QString error;
    const bool read = QFileInfo(source).isDir() ? IconSetReader::readFolder(source, &content, &error)
                                                : IconSetReader::readDatabase(source, &content, &error);
    if (!read) {
        ToolOutput::error(error);
        return 1;
    }
    const CheckReport report = IconDbCheck::check(content);
    for (const QString &line : report.lines)
        ToolOutput::print(line + QLatin1Char('\n'));
    ToolOutput::print(report.summary());
    return report.blankIcons > 0 ? 1 : 0;
}
