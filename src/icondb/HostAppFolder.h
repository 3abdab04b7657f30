// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The host's application folder, the one place plug-ins and the shipped database come from. Only a
// folder that is given, absolute and exists serves: anything else would be looked up relative to
// the host's current folder, where a planted SQLite driver would be loaded into the host.
class HostAppFolder
{
public:
    explicit HostAppFolder(const QString &appDir);

    bool isUsable() const { return m_problem.isEmpty(); }
    // Why the folder does not serve, for a warning; empty when it does.
    QString problem() const { return m_problem; }

    // The shipped database in the folder (one separator between them, whether or not the host wrote
    // one at the end); empty when the folder does not serve.
    QString shippedDbPath() const;
    // The plug-in roots inside the folder: the folder, "plugins" and "sqldrivers" in it, written with
    // forward slashes; empty when the folder does not serve.
    QStringList pluginRoots() const;
    // The same roots formed from any text, without the checks.
    static QStringList pluginRootsOf(const QString &appDir);

private:
    QString m_appDir;
    QString m_problem;
};
