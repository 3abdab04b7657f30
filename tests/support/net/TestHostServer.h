#pragma once

#include <QTcpServer>

class TestUpdateHost;

// The listener of a TestUpdateHost; lives on the host's thread and gives every accepted connection
// to a TestHostConnection.
class TestHostServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit TestHostServer(TestUpdateHost *host);

public slots:
    // Returns the port, 0 when listening failed.
    int listenOnLoopback();
    // Closes the listener and every connection.
    void shutDown();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    TestUpdateHost *m_host;
};
