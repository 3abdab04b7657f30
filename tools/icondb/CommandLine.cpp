// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include "ToolOutput.h"

namespace {

// "-h, --help" or "--size N".
QString optionSyntax(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString syntax = names.join(QStringLiteral(", "));
    // Flags such as --strict have no value name and are shown by their names alone.
    if (!option.valueName().isEmpty())
        syntax += QLatin1Char(' ') + option.valueName();
    return syntax;
}

// The parser's complaint in the tool's own words.
QString parseError(const QCommandLineParser &parser)
{
    // Unknown options are handled first to get the tool's own wording. Only the first is named, so
    // "--foo --bar" complains about '--foo'.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.constFirst();
        return QStringLiteral("unknown option '%1%2'")
                .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    // "Missing value after '--models'." and the like.
    QString text = parser.errorText();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Lowers the first letter only, giving "missing value after '--models'". Empty text stays
    // empty.
    return text.left(1).toLower() + text.mid(1);
}

}

// The first word of the synopsis is taken as the command's name: "build OUT.db ..." gives "build".
// Callers must therefore start the synopsis with it.
CommandLine::CommandLine(const QString &synopsis, const QString &description)
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")),
      m_command(synopsis.section(QLatin1Char(' '), 0, 0)),
      m_synopsis(synopsis),
      m_description(description)
{
    // Registering help here puts it at index 0 of m_options, which help() relies on to list it
    // last.
    addOption(m_help);
}

// Keeps a second list beside the parser's, since help() builds its text from m_options. An option
// added to the parser alone would work but be missing from the help.
void CommandLine::addOption(const QCommandLineOption &option)
{
    m_parser.addOption(option);
    m_options.append(option);
}

void CommandLine::addOptions(const QList<QCommandLineOption> &options)
{
    for (const QCommandLineOption &option : options)
        addOption(option);
}

bool CommandLine::parse(const QStringList &arguments, int count, const QString &requirement, int *exitCode)
{
    *exitCode = 2;
    if (!m_parser.parse(arguments)) {
        usageError(parseError(m_parser));
        return false;
    }
    // Tested after parse errors but before the count, so "build --help" needs no output file,
    // while --help beside an unknown option still ends with 2.
    if (m_parser.isSet(m_help)) {
        ToolOutput::print(help());
        *exitCode = 0;
        return false;
    }
    if (values().size() != count) {
        usageError(requirement);
        return false;
    }
    // *exitCode is left at 2 here, so it has meaning only when the result is false.
    return true;
}

QString CommandLine::help() const
{
    int width = 0;
    for (const QCommandLineOption &option : m_options)
        width = qMax(width, optionSyntax(option).size());
    QString text = QStringLiteral("Usage: icondb %1\n%2\n\nOptions:\n").arg(m_synopsis, m_description);
    // Runs from 1 to the size and wraps around: three options are visited as 1, 2, 0. With help as
    // the only option, index 0 is visited once.
    for (int i = 1; i <= m_options.size(); ++i) {
        // --help comes last, as GNU tools list it.
        const QCommandLineOption &option = m_options.at(i % m_options.size());
        QString description = option.description();
        // Further lines of a description are indented to its first one: two leading spaces, the
        // syntax column and two spaces between, so a width of 10 gives 14.
        description.replace(QLatin1Char('\n'), QStringLiteral("\n") + QString(width + 4, QLatin1Char(' ')));
        text += QStringLiteral("  %1  %2\n").arg(optionSyntax(option).leftJustified(width), description);
    }
    return text;
}

void CommandLine::usageError(const QString &message) const
{
    ToolOutput::usageError(message, m_command);
}
