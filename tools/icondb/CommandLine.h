// SPDX-License-Identifier: MIT
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QStringList>

// The command line of one icondb command: its own options, --help that shows only its usage, and the
// command's positional arguments after its name.
class CommandLine
{
public:
    // synopsis follows "icondb " in the usage line, e.g. "info DB"; description is shown under it.
    CommandLine(const QString &synopsis, const QString &description);

    void addOption(const QCommandLineOption &option);
    void addOptions(const QList<QCommandLineOption> &options);
    QCommandLineParser &parser() { return m_parser; }
    const QCommandLineParser &parser() const { return m_parser; }
    // False when the command ends here, with *exitCode 0 after printing --help, or 2 after a usage error
    // (a malformed command line, or not exactly count positional arguments after the command's name,
    // then requirement is the error, e.g. "info needs exactly one database file").
    bool parse(const QStringList &arguments, int count, const QString &requirement, int *exitCode);
    // The positional arguments after the command's name.
    QStringList values() const { return m_parser.positionalArguments().mid(1); }
    QString help() const;
    // A wrong command line found after parse(): the message and the command's --help; callers return 2.
    void usageError(const QString &message) const;

private:
    QCommandLineParser m_parser;
    QList<QCommandLineOption> m_options;
    QCommandLineOption m_help;
    QString m_command;
    QString m_synopsis;
    QString m_description;
};
