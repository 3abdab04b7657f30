// SPDX-License-Identifier: MIT
// icondb: builds, inspects and checks icon databases.
#include "BuildCommand.h"
#include "CheckCommand.h"
#include "FeedCommand.h"
#include "HelpText.h"
#include "InfoCommand.h"
#include "SheetCommand.h"
#include "ToolOutput.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

int run(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    if (command == QLatin1String("build"))
        return BuildCommand::run(arguments);
    if (command == QLatin1String("info"))
        return InfoCommand::run(arguments);
    if (command == QLatin1String("check"))
        return CheckCommand::run(arguments);
    if (command == QLatin1String("sheet"))
        return SheetCommand::run(arguments);
    if (command == QLatin1String("feed"))
        return FeedCommand::run(arguments);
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

}

int main(int argc, char **argv)
{
    // Only the contact sheet writes text (the model names), which needs a QGuiApplication; it needs no
    // screen. The other commands draw as hosts without a GUI application do.
    if (argc > 1 && qstrcmp(argv[1], "sheet") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("icondb"));
        return run(QCoreApplication::arguments());
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("icondb"));
    return run(QCoreApplication::arguments());
}
