#pragma once

#include <QStringList>

// Collects the lines written to Qt's debug output while it exists (from any thread); the lines
// still reach the previous handler.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    QStringList lines() const;
    // The captured lines that begin with prefix.
    QStringList linesStartingWith(const QString &prefix) const;
};
