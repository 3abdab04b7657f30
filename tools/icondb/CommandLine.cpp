// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "HelpText.h"
#include "ToolOutput.h"

CommandLine::CommandLine(const QString &command, const QString &description, const QString &syntax)
    : m_help(m_parser.addHelpOption())
{
    m_parser.setApplicationDescription(HelpText::description());
    m_parser.addPositionalArgument(command, description, syntax);
}

bool CommandLine::parse(const QStringList &arguments, int count, const QString &requirement, int *exitCode)
{
    *exitCode = 2;
    if (!m_parser.parse(arguments)) {
        ToolOutput::error(m_parser.errorText());
        return false;
    }
    if (m_parser.isSet(m_help)) {
        ToolOutput::print(m_parser.helpText());
        *exitCode = 0;
        return false;
    }
    if (values().size() != count) {
        ToolOutput::error(requirement);
        return false;
    }
    return true;
}
