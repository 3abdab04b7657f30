/*
 * Replaces Qt's process-wide message handler with one that keeps debug messages in a list and
 * passes the other types to the handler before it. The static handler reaches the living object
 * through an atomic pointer, and a mutex guards the list against threads that log meanwhile.
 */
#include "DebugLog.h"

#include <atomic>

namespace {
std::atomic<DebugLog *> s_current{nullptr};
}

DebugLog::DebugLog()
{
    s_current.store(this);
    m_previous = qInstallMessageHandler(&DebugLog::handler);
}

DebugLog::~DebugLog()
{
    qInstallMessageHandler(m_previous);
    s_current.store(nullptr);
}

void DebugLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    DebugLog *log = s_current.load();
    if (!log)
        return;
    if (type == QtDebugMsg) {
        const std::lock_guard<std::mutex> lock(log->m_mutex);
        log->m_lines << message;
        return;
    }
    if (log->m_previous)
        log->m_previous(type, context, message);
}

QStringList DebugLog::lines() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

int DebugLog::count(const QString &line) const
{
    return lines().count(line);
}

QStringList DebugLog::linesStartingWith(const QString &prefix) const
{
    QStringList matching;
    // Walks the copy that lines() took, so the mutex is free during the comparisons.
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            matching << line;
    }
    return matching;
}

void DebugLog::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}
