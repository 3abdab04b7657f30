#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// Collects the debug lines of every thread while it lives; one at a time per process.
// Uses a standard mutex so that ThreadSanitizer sees its locking.
class DebugLog
{
public:
    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog &) = delete;
    DebugLog &operator=(const DebugLog &) = delete;

    QStringList lines() const;
    int count(const QString &line) const;
    // Lines that begin with prefix.
    QStringList linesStartingWith(const QString &prefix) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};
