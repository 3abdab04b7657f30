// SPDX-License-Identifier: MIT
#pragma once

#include <QCommandLineParser>
#include <QStringList>

// The command line of one icondb command: the tool's description, --help, and the command's own
// positional arguments after its name.
class CommandLine
{
public:
    // syntax is the command's synopsis for --help, e.g. "info DB".
    CommandLine(const QString &command, const QString &description, const QString &syntax);

    QCommandLineParser &parser() { return m_parser; }
    // False when the command ends here, with *exitCode 0 after printing --help, or 2 after printing a
    // malformed command line's error, also when there are not exactly count positional arguments after
    // the command's name (then requirement is the error, e.g. "info needs exactly one database file").
    bool parse(const QStringList &arguments, int count, const QString &requirement, int *exitCode);
    // The positional arguments after the command's name.
    QStringList values() const { return m_parser.positionalArguments().mid(1); }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
};
