// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>

#include <vector>

// resvg in a node child process (bench_resvg.js) over a folder of SVG files, one round at a time, so
// that its rounds alternate with the library's in the same run.
class ResvgProcess
{
public:
    ResvgProcess() = default;
    ~ResvgProcess();
    ResvgProcess(const ResvgProcess &) = delete;
    ResvgProcess &operator=(const ResvgProcess &) = delete;

    // Starts node on the script over the folder's files (in name order) at those sizes; false, with
    // why in reason, when node, the package or the script is missing or the child does not start.
    bool start(const QString &script, const QString &svgFolder, const std::vector<int> &sizes, QString *reason);
    // Each file's microseconds for one round at that size, drawn and written; negative for a file
    // resvg aborts on (left out). Empty when the child has ended.
    std::vector<double> round(int size);
    int leftOut() const { return m_leftOut; }

private:
    QByteArray readLine(int timeoutMs);

    QProcess m_process;
    int m_files = 0;
    int m_leftOut = 0;
};
