#pragma once

#include "IconDbContent.h"

#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

// Runs iconhost, the host without Qt, in a folder of its own: an application folder with Qt's SQLite
// driver (and the test's database), a download folder, and a per-user data folder (XDG_DATA_HOME), so
// that nothing reaches the real home folder. The feed address is a closed port on 127.0.0.1.
class IconHostProcess
{
public:
    // root: an empty folder that the caller owns.
    explicit IconHostProcess(const QString &root);

    // Prepares the folders; false when the driver cannot be copied.
    bool prepare();
    // Writes deviceicon.db into the application folder.
    bool writeDatabase(const IconDbContent &content);

    // Runs iconhost with the folders, the style and the given sizes, extra options and models; false
    // when it does not end within timeoutMs (it is killed then).
    bool run(const QString &style, const QStringList &arguments, int timeoutMs = 30000);
    // The same against the sample database in the build's application folder.
    bool runOnSample(const QString &style, const QStringList &arguments, int timeoutMs = 30000);

    int exitCode() const { return m_exitCode; }
    bool crashed() const { return m_exitStatus != QProcess::NormalExit; }
    QString errorOutput() const { return m_errorOutput; }
    // One (model, path) pair per answer line, in the host's order.
    QVector<QPair<QString, QString>> answers() const { return m_answers; }

    QString dataDir() const;

private:
    bool start(const QString &appDir, const QString &style, const QStringList &arguments, int timeoutMs);

    QString m_root;
    int m_exitCode = -1;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
    QString m_errorOutput;
    QVector<QPair<QString, QString>> m_answers;
};
