// SPDX-License-Identifier: MIT
#include "TestHostServer.h"

#include "TestCertificates.h"
#include "TestHostConnection.h"
#include "TestUpdateHost.h"

#include <QSslSocket>

namespace {
// The default serves TrustedTls; a Plain host does not ask for an identity.
const TestCertificates::Identity &identityOf(TestUpdateHost::Security security)
{
    const TestCertificates &material = TestCertificates::instance();
    switch (security) {
    case TestUpdateHost::UntrustedTls:
        return material.untrusted;
    case TestUpdateHost::ExpiredTls:
        return material.expired;
    default:
        return material.server;
    }
}
}

TestHostServer::TestHostServer(TestUpdateHost *host) : m_host(host) { }

// The job is queued before the wake-up is sent, so the runJobs() call it triggers cannot come too
// early to find it.
void TestHostServer::post(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_jobs.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(this, "runJobs", Qt::QueuedConnection);
}

// One call drains the queue, so a later wake-up may find it empty and simply return.
void TestHostServer::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> lock(m_jobsMutex);
            if (m_jobs.empty())
                return;
            // The job is moved out and run after the lock is released, so it can call post()
            // itself and does not hold up other threads.
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

bool TestHostServer::servesTlsItself() const
{
    return m_host->security() != TestUpdateHost::Plain && !TlsFront::isNeeded();
}

// Port 0 lets the system choose a free port, so hosts running side by side do not collide. With a
// front, clients must be given the front's port, as the listener behind it speaks plain TCP.
int TestHostServer::listenOnLoopback()
{
    if (!listen(QHostAddress::LocalHost, 0))
        return 0;
    if (m_host->security() == TestUpdateHost::Plain || servesTlsItself())
        return serverPort();
    const TestCertificates::Identity &identity = identityOf(m_host->security());
    const int port = m_front.start(identity.certificateFile, identity.keyFile, serverPort());
    // A front that failed to start must not leave the plain listener open.
    if (port == 0)
        close();
    return port;
}

// Stopping the front and the listener first keeps new connections from arriving while the existing
// ones are deleted. findChildren() returns a separate list, so deleting children does not disturb
// the loop. Runs on the server's thread, where the sockets live.
void TestHostServer::shutDown()
{
    m_front.stop();
    close();
    const QList<TestHostConnection *> connections = findChildren<TestHostConnection *>();
    for (TestHostConnection *connection : connections)
        delete connection;
}

// Replaces the default handling, so connections do not enter QTcpServer's pending queue. Each one
// is a child of the server, which is how shutDown() finds it.
void TestHostServer::incomingConnection(qintptr socketDescriptor)
{
    if (!servesTlsItself()) {
        auto *socket = new QTcpSocket;
        socket->setSocketDescriptor(socketDescriptor);
        new TestHostConnection(m_host, socket, this);
        return;
    }
    const TestCertificates::Identity &identity = identityOf(m_host->security());
    auto *socket = new QSslSocket;
    socket->setSocketDescriptor(socketDescriptor);
    socket->setLocalCertificate(identity.certificate);
    socket->setPrivateKey(identity.key);
    // Clients are not asked for a certificate.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    new TestHostConnection(m_host, socket, this);
    // The connection has already attached its handlers to the socket when the handshake begins.
    socket->startServerEncryption();
}
