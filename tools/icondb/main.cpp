// icondb: builds, inspects and checks icon databases.
#include "BuildCommand.h"
#include "CheckCommand.h"
#include "HelpText.h"
#include "InfoCommand.h"
#include "ToolOutput.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("icondb"));
    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (command == QLatin1String("build"))
        return BuildCommand::run(arguments);
    if (command == QLatin1String("info"))
        return InfoCommand::run(arguments);
    if (command == QLatin1String("check"))
        return CheckCommand::run(arguments);
    const QString usage = HelpText::description() + QStringLiteral("\n\nSee icondb COMMAND --help.\n");
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        ToolOutput::print(usage);
        return 0;
    }
    ToolOutput::error(command.isEmpty() ? QStringLiteral("no command given")
                                        : QStringLiteral("unknown command \"%1\"").arg(command));
    ToolOutput::print(usage);
    return 2;
}
