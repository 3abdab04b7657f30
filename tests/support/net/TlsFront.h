// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QTcpServer;
class QTcpSocket;

// A native process (tls_front.py, run by python3) that serves TLS on 127.0.0.1 in front of the
// plain listener of a test update host. Used where this process cannot serve TLS itself: under Wine,
// whose Windows TLS stack drops every connection it should accept. The front reports its port over a control connection
// and ends when that connection closes. Lives on the host's thread.
class TlsFront
{
public:
    TlsFront() = default;
    ~TlsFront();
    TlsFront(const TlsFront &) = delete;
    TlsFront &operator=(const TlsFront &) = delete;

    // True when TLS test hosts serve through a front in this process.
    static bool isNeeded();

    // Starts the front with the certificate and key files, relaying to backendPort. Returns the
    // front's port, 0 when it did not start (the reason is logged).
    int start(const QString &certificateFile, const QString &keyFile, int backendPort);
    // Ends the front and every connection it relays.
    void stop();

private:
    int fail(const char *why);

    // Made on the host's thread, where start() runs.
    QTcpServer *m_control = nullptr;
    QTcpSocket *m_connection = nullptr;
};
