/*
 * Swaps Qt's message handler for one that stores debug messages and then passes messages of each
 * type on to the handler it replaced. A handler is a plain function without a context pointer, so
 * the list and the previous handler are globals under one mutex. Captures must therefore not
 * overlap: a second one would clear the lines of the first.
 */
#include "DebugCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_captureMutex;
QStringList g_captured;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous = nullptr;
    {
        const QMutexLocker lock(&g_captureMutex);
        if (type == QtDebugMsg)
            g_captured << message;
        previous = g_previous;
    }
    // The lock is released by now, so a previous handler that logs a message itself does not
    // deadlock on the mutex.
    if (previous != nullptr)
        previous(type, context, message);
}
}

DebugCapture::DebugCapture()
{
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const QMutexLocker lock(&g_captureMutex);
    g_captured.clear();
    g_previous = previous;
}

DebugCapture::~DebugCapture()
{
    QtMessageHandler previous = nullptr;
    {
        const QMutexLocker lock(&g_captureMutex);
        previous = g_previous;
        g_captured.clear();
    }
    qInstallMessageHandler(previous);
}

QStringList DebugCapture::lines() const
{
    const QMutexLocker lock(&g_captureMutex);
    return g_captured;
}

QStringList DebugCapture::linesStartingWith(const QString &prefix) const
{
    QStringList matching;
    for (const QString &line : lines()) {
        if (line.startsWith(prefix))
            matching << line;
    }
    return matching;
}
