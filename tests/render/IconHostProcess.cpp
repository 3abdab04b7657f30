/*
 * Sets up a private folder tree for the iconhost program, runs the program as a child process and
 * keeps what it printed. Call prepare() first, since it makes the folders that writeDatabase() and
 * start() refer to. run() and runOnSample() differ only in the application folder they hand to
 * start(), which replaces the results of the previous run.
 */
#include "IconHostProcess.h"

#include "FixtureDb.h"

#include <QDir>
#include <QFile>

namespace {

const char *const kClosedFeed = "http://127.0.0.1:1/SoftwareReleaseS.xml";

QString withSeparator(const QString &folder)
{
    return folder + QLatin1Char('/');
}

}

IconHostProcess::IconHostProcess(const QString &root) : m_root(root) {}

QString IconHostProcess::dataDir() const
{
    return QDir(m_root).filePath(QStringLiteral("data"));
}

bool IconHostProcess::prepare()
{
    QDir root(m_root);
    if (!root.mkpath(QStringLiteral("app/sqldrivers")) || !root.mkpath(QStringLiteral("download"))
        || !root.mkpath(QStringLiteral("data")))
        return false;
    const QDir drivers(QStringLiteral(ICONLIB_APP_DIR "/sqldrivers"));
    const QStringList files = drivers.entryList(QDir::Files);
    for (const QString &file : files) {
        // QFile::copy() does not overwrite, so a second prepare() on the same root returns false.
        if (!QFile::copy(drivers.filePath(file), root.filePath(QStringLiteral("app/sqldrivers/") + file)))
            return false;
    }
    // A missing driver folder also lists no files, and a host without the driver could not open
    // its database.
    return !files.isEmpty();
}

bool IconHostProcess::writeDatabase(const IconDbContent &content)
{
    const QString path = QDir(m_root).filePath(QStringLiteral("app/deviceicon.db"));
    QFile::remove(path);
    return FixtureDb::write(path, content);
}

bool IconHostProcess::run(const QString &style, const QStringList &arguments, int timeoutMs)
{
    return start(QDir(m_root).filePath(QStringLiteral("app")), style, arguments, timeoutMs);
}

bool IconHostProcess::runOnSample(const QString &style, const QStringList &arguments, int timeoutMs)
{
    return start(QStringLiteral(ICONLIB_APP_DIR), style, arguments, timeoutMs);
}

bool IconHostProcess::start(const QString &appDir, const QString &style, const QStringList &arguments,
                            int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataDir());
    // HOME moves along with XDG_DATA_HOME, so a path built from either one stays under the root.
    environment.insert(QStringLiteral("HOME"), m_root);
    QProcess host;
    host.setProcessEnvironment(environment);
    host.setProgram(QStringLiteral(ICONHOST_PATH));
    host.setArguments(QStringList{QStringLiteral("--library"), QStringLiteral(ICONLIB_PATH),
                                  QStringLiteral("--app"), withSeparator(appDir),
                                  QStringLiteral("--download"), QDir(m_root).filePath(QStringLiteral("download")),
                                  QStringLiteral("--style"), style,
                                  QStringLiteral("--feed"), QLatin1String(kClosedFeed)}
                      + arguments);
    host.start();
    const bool ended = host.waitForFinished(timeoutMs);
    // A killed process ends with CrashExit, so crashed() is true after a timeout as well.
    if (!ended) {
        host.kill();
        host.waitForFinished(5000);
    }
    m_exitCode = host.exitCode();
    m_exitStatus = host.exitStatus();
    m_errorOutput = QString::fromUtf8(host.readAllStandardError());
    m_answers.clear();
    const QStringList lines = QString::fromUtf8(host.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        // The model must not be empty: "AB-12", a tab and a path make a pair, while a line with no
        // tab (-1) or with a leading tab (0) is skipped.
        if (tab > 0)
            m_answers.append({line.left(tab), line.mid(tab + 1)});
    }
    return ended;
}
