#include "CheckCommand.h"

#include "HelpText.h"
#include "IconDbCheck.h"
#include "IconSetReader.h"
#include "ToolOutput.h"

#include <QCommandLineParser>
#include <QFileInfo>

int CheckCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(HelpText::description());
    const QCommandLineOption help = parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("check"), QStringLiteral("Check every icon."),
                                 QStringLiteral("check DB|DIR"));
    if (!parser.parse(arguments)) {
        ToolOutput::error(parser.errorText());
        return 2;
    }
    if (parser.isSet(help)) {
        ToolOutput::print(parser.helpText());
        return 0;
    }
    if (parser.positionalArguments().size() != 2) {
        ToolOutput::error(QStringLiteral("check needs exactly one database file or icon folder"));
        return 2;
    }
    const QString source = parser.positionalArguments().at(1);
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
