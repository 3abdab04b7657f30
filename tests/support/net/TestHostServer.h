// SPDX-License-Identifier: MIT
#pragma once

#include "TlsFront.h"

#include <QTcpServer>

#include <deque>
#include <functional>
#include <mutex>

class TestUpdateHost;

// The listener of a TestUpdateHost; lives on the host's thread and gives every accepted connection
// to a TestHostConnection. Where this process cannot serve TLS (TlsFront::isNeeded()), a TLS host
// listens in plain TCP behind a TlsFront, whose port is then the host's.
class TestHostServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit TestHostServer(TestUpdateHost *host);

    // Runs job on the server's thread soon; may be called from any thread. The job travels through a
    // standard mutex, not through Qt's event queue, so that ThreadSanitizer sees the hand-over.
    void post(std::function<void()> job);

    // Returns the port clients connect to, 0 when listening failed.
    int listenOnLoopback();
    // Closes the listener and every connection.
    void shutDown();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private slots:
    void runJobs();

private:
    bool servesTlsItself() const;

    TestUpdateHost *m_host;
    TlsFront m_front;
    std::mutex m_jobsMutex;
    std::deque<std::function<void()>> m_jobs;
};
