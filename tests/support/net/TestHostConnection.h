// SPDX-License-Identifier: MIT
#pragma once

#include "TestUpdateHost.h"

#include <QObject>

class QTcpSocket;
class QTimer;

// One client connection of the test update host: reads one request, records it and plays the
// scripted answer of its path. Lives on the host's thread.
class TestHostConnection : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of the socket.
    TestHostConnection(TestUpdateHost *host, QTcpSocket *socket, QObject *parent);

private slots:
    void readRequest();
    void sendHead();
    void sendNextPiece();

private:
    bool parseHead(int headEnd);
    QByteArray statusLine() const;
    void finishBody();

    TestUpdateHost *m_host;
    QTcpSocket *m_socket;
    QTimer *m_pieceTimer;
    QByteArray m_input;
    bool m_headParsed = false;
    qint64 m_bodyLength = 0;
    TestUpdateHost::Request m_request;
    TestUpdateHost::Answer m_answer;
    // The part of the body still to be sent.
    QByteArray m_pending;
};
