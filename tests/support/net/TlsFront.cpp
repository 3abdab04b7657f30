// SPDX-License-Identifier: MIT
#include "TlsFront.h"

#include "TestCertificates.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Starting python3 through Wine takes a while on a busy machine.
constexpr int kStartMs = 30000;
}

TlsFront::~TlsFront()
{
    stop();
}

bool TlsFront::isNeeded()
{
    return TestCertificates::underWine();
}

int TlsFront::start(const QString &certificateFile, const QString &keyFile, int backendPort)
{
    // A front left from an earlier call is ended first, so the two pointers can be filled again
    // without leaking.
    stop();
    m_control = new QTcpServer;
    // Port 0 lets the system pick a free one. Listening starts before the process does, so the
    // front finds the port open when it connects.
    if (!m_control->listen(QHostAddress::LocalHost, 0))
        return fail("no control port");
    const QStringList arguments{QStringLiteral(ICONLIB_TLS_FRONT_SCRIPT), certificateFile, keyFile,
                                QString::number(backendPort), QString::number(m_control->serverPort())};
    if (!QProcess::startDetached(QStringLiteral(ICONLIB_PYTHON3), arguments))
        return fail("python3 cannot be started");
    QElapsedTimer clock;
    clock.start();
    if (!m_control->waitForNewConnection(kStartMs))
        return fail("python3 did not connect");
    m_connection = m_control->nextPendingConnection();
    // The line may arrive in pieces. The clock also covers the wait for the connection: if that
    // took 12000 ms, 18000 remain here. The lower bound of 1 matters because -1 would wait without
    // a limit.
    while (!m_connection->canReadLine()
           && m_connection->waitForReadyRead(int(qMax<qint64>(1, kStartMs - clock.elapsed()))))
        ;
    bool ok = false;
    const int port = m_connection->canReadLine() ? m_connection->readLine().trimmed().toInt(&ok) : 0;
    return ok && port > 0 ? port : fail("no port reported");
}

int TlsFront::fail(const char *why)
{
    qWarning("TLS front of the test host did not start: %s", why);
    stop();
    return 0;
}

void TlsFront::stop()
{
    // The socket is a child of the server that handed it out, so it goes first; the other order
    // would delete it twice.
    delete m_connection;
    m_connection = nullptr;
    delete m_control;
    m_control = nullptr;
}
