// SPDX-License-Identifier: MIT
#include "TestHostServer.h"

#include "TestCertificates.h"
#include "TestHostConnection.h"
#include "TestUpdateHost.h"

#include <QSslSocket>

TestHostServer::TestHostServer(TestUpdateHost *host) : m_host(host) { }

void TestHostServer::post(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_jobs.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(this, "runJobs", Qt::QueuedConnection);
}

void TestHostServer::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> lock(m_jobsMutex);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

int TestHostServer::listenOnLoopback()
{
    return listen(QHostAddress::LocalHost, 0) ? serverPort() : 0;
}

void TestHostServer::shutDown()
{
    close();
    const QList<TestHostConnection *> connections = findChildren<TestHostConnection *>();
    for (TestHostConnection *connection : connections)
        delete connection;
}

void TestHostServer::incomingConnection(qintptr socketDescriptor)
{
    const TestUpdateHost::Security security = m_host->security();
    if (security == TestUpdateHost::Plain) {
        auto *socket = new QTcpSocket;
        socket->setSocketDescriptor(socketDescriptor);
        new TestHostConnection(m_host, socket, this);
        return;
    }
    const TestCertificates &material = TestCertificates::instance();
    const bool untrusted = security == TestUpdateHost::UntrustedTls;
    auto *socket = new QSslSocket;
    socket->setSocketDescriptor(socketDescriptor);
    socket->setLocalCertificate(untrusted                                        ? material.untrustedCertificate
                                        : security == TestUpdateHost::ExpiredTls ? material.expiredCertificate
                                                                                 : material.serverCertificate);
    socket->setPrivateKey(untrusted ? material.untrustedKey : material.serverKey);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    new TestHostConnection(m_host, socket, this);
    socket->startServerEncryption();
}
