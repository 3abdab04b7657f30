// SPDX-License-Identifier: MIT
// icondb: builds, inspects, checks and draws icon databases.
#include "Commands.h"
#include "ToolOutput.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

constexpr int kExitUsage = 2;

// Handles what comes before a command: no command, --help, --version, an unknown command.
int withoutCommand(const char *first)
{
    const QString word = QString::fromLocal8Bit(first ? first : "");
    if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
        ToolOutput::print(Commands::help());
        return 0;
    }
    if (word == QLatin1String("--version")) {
        ToolOutput::print(QStringLiteral("icondb %1\n").arg(QStringLiteral(ICONDB_VERSION)));
        return 0;
    }
    if (word.isEmpty())
        ToolOutput::usageError(QStringLiteral("no command given"));
    else if (word.startsWith(QLatin1Char('-')))
        ToolOutput::usageError(QStringLiteral("unknown option '%1'").arg(word));
    else
        ToolOutput::usageError(QStringLiteral("unknown command '%1'").arg(word));
    return kExitUsage;
}

}

int main(int argc, char **argv)
{
    const Command *command = argc > 1 ? Commands::find(argv[1]) : nullptr;
    if (!command)
        return withoutCommand(argc > 1 ? argv[1] : nullptr);
    ToolOutput::keepQtMessagesOut();
    // Text needs a QGuiApplication, which needs no screen. The other commands draw as hosts without a
    // GUI application do.
    std::unique_ptr<QCoreApplication> app;
    if (command->drawsText) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app.reset(new QGuiApplication(argc, argv));
    } else {
        app.reset(new QCoreApplication(argc, argv));
    }
    QCoreApplication::setApplicationName(QStringLiteral("icondb"));
    return command->run(QCoreApplication::arguments());
}
