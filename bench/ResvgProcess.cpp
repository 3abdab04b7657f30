// SPDX-License-Identifier: MIT
#include "ResvgProcess.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The child probes every file in processes of its own first; a round of hundreds of large icons takes
// seconds. Generous bounds: only a child that hangs runs into them.
const int kStartMs = 300 * 1000;
const int kRoundMs = 600 * 1000;

}

ResvgProcess::~ResvgProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Closing the child's standard input lets it see the end of its requests and exit by
        // itself; it is killed only after ten seconds. The second wait lets a killed child finish
        // before the QProcess is destroyed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10 * 1000))
            m_process.kill();
        m_process.waitForFinished(10 * 1000);
    }
}

bool ResvgProcess::start(const QString &script, const QString &svgFolder, const std::vector<int> &sizes,
                         QString *reason)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        *reason = QStringLiteral("node is not installed");
        return false;
    }
    if (!QFileInfo::exists(script)) {
        *reason = QStringLiteral("%1 is missing").arg(script);
        return false;
    }
    QStringList sizeList;
    for (int size : sizes)
        sizeList << QString::number(size);
    // The child's error output goes to the bench's own, so that standard output carries only the
    // answer lines read here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(node, {script, svgFolder, sizeList.join(QLatin1Char(','))});
    if (!m_process.waitForStarted()) {
        *reason = QStringLiteral("node does not start: %1").arg(m_process.errorString());
        return false;
    }
    const QList<QByteArray> ready = readLine(kStartMs).split(' ');
    if (ready.value(0) != "ready") {
        *reason = ready.isEmpty() || ready.front().isEmpty() ? QStringLiteral("the node process ended")
                                                             : QString::fromUtf8(ready.join(' '));
        return false;
    }
    m_files = ready.value(1).toInt();
    // Fields after the word and the file count are one per file left out: "ready 120 7 19" gives
    // 120 files and 2 left out.
    m_leftOut = ready.size() - 2;
    return true;
}

std::vector<double> ResvgProcess::round(int size)
{
    if (m_process.state() != QProcess::Running)
        return {};
    m_process.write(QByteArray::number(size) + '\n');
    const QList<QByteArray> fields = readLine(kRoundMs).split(' ');
    // Fields match files by position alone, so a round with another count is dropped whole.
    if (fields.size() != m_files)
        return {};
    std::vector<double> micros;
    // "812.5 - 90" becomes 812.5, -1, 90: the placeholder keeps later files at their index.
    for (const QByteArray &field : fields)
        micros.push_back(field == "-" ? -1.0 : field.toDouble());
    return micros;
}

QByteArray ResvgProcess::readLine(int timeoutMs)
{
    // Output may arrive in pieces, so the timeout bounds each wait, not the whole line.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(timeoutMs))
            return QByteArray();
    }
    return m_process.readLine().trimmed();
}
