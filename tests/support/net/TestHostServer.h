// SPDX-License-Identifier: MIT
#pragma once

#include <QTcpServer>

#include <deque>
#include <functional>
#include <mutex>

class TestUpdateHost;

// The listener of a TestUpdateHost; lives on the host's thread and gives every accepted connection
// to a TestHostConnection.
class TestHostServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit TestHostServer(TestUpdateHost *host);

    // Runs job on the server's thread soon; may be called from any thread. The job travels through a
    // standard mutex, not through Qt's event queue, so that ThreadSanitizer sees the hand-over.
    void post(std::function<void()> job);

    // Returns the port, 0 when listening failed.
    int listenOnLoopback();
    // Closes the listener and every connection.
    void shutDown();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private slots:
    void runJobs();

private:
    TestUpdateHost *m_host;
    std::mutex m_jobsMutex;
    std::deque<std::function<void()>> m_jobs;
};
