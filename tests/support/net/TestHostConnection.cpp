// SPDX-License-Identifier: MIT
#include "TestHostConnection.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
// Other codes get a neutral phrase, so a test may script any status and the status line still has
// its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
}

// The socket becomes a child and is destroyed with the connection. When it disconnects, the
// connection deletes itself through the event loop, not inside the socket's own signal. The host
// is only pointed to and must outlive the connection.
TestHostConnection::TestHostConnection(TestUpdateHost *host, QTcpSocket *socket, QObject *parent)
    : QObject(parent),
      m_host(host),
      m_socket(socket),
      m_pieceTimer(new QTimer(this))
{
    m_socket->setParent(this);
    m_pieceTimer->setSingleShot(true);
    connect(m_pieceTimer, &QTimer::timeout, this, &TestHostConnection::sendNextPiece);
    connect(m_socket, &QTcpSocket::readyRead, this, &TestHostConnection::readRequest);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

// Runs for each batch of bytes that arrives, since a request may come in several parts. It gathers
// input until the blank line ends the head, then until the body is complete, and only then records
// the request and picks the answer.
void TestHostConnection::readRequest()
{
    m_input += m_socket->readAll();
    if (!m_headParsed) {
        const int headEnd = m_input.indexOf("\r\n\r\n");
        if (headEnd < 0 || !parseHead(headEnd))
            return;
    }
    // A request without Content-Length has a body length of 0 and passes at once.
    if (m_input.size() < m_bodyLength)
        return;
    m_request.body = m_input.left(int(m_bodyLength));
    // One request is served per connection, so later bytes must not start a second answer.
    disconnect(m_socket, &QTcpSocket::readyRead, this, &TestHostConnection::readRequest);
    // Recording comes before the delay, so a test can see a request while its answer is still held
    // back.
    m_host->record(m_request);

    QByteArray path = m_request.target;
    // A target of "/feed.xml?v=2" is looked up as "/feed.xml", while the recorded request keeps
    // the query.
    const int query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    m_answer = TestUpdateHost::conditional(m_host->answerFor(path), m_request);
    // The timer is bound to this object, so nothing is sent if the connection is deleted during
    // the delay.
    QTimer::singleShot(m_answer.delayMs, this, &TestHostConnection::sendHead);
}

bool TestHostConnection::parseHead(int headEnd)
{
    const QList<QByteArray> lines = m_input.left(headEnd).split('\n');
    // Splitting at the line feed leaves a carriage return on the lines, which trimming removes.
    // Missing parts of the request line become empty arrays.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    m_request.method = requestLine.value(0);
    m_request.target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            m_request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
    }
    m_bodyLength = m_request.header("Content-Length").toLongLong();
    // Drops the head and its four-byte blank-line mark, so that the input now begins with the
    // body.
    m_input.remove(0, headEnd + 4);
    m_headParsed = true;
    return true;
}

QByteArray TestHostConnection::statusLine() const
{
    return "HTTP/1.1 " + QByteArray::number(m_answer.status) + ' ' + reasonPhrase(m_answer.status) + "\r\n";
}

void TestHostConnection::sendHead()
{
    QByteArray head = statusLine();
    for (const auto &header : m_answer.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (!m_answer.etag.isEmpty())
        head += "ETag: " + m_answer.etag + "\r\n";
    if (!m_answer.lastModified.isEmpty())
        head += "Last-Modified: " + m_answer.lastModified + "\r\n";
    // The length is that of the full body even if less is sent: with 1000 bytes and cutAfterBytes
    // 300 the client is promised 1000 and gets 300, which is how it notices the cut. A HEAD answer
    // also states the full length.
    if (m_answer.sendContentLength)
        head += "Content-Length: " + QByteArray::number(m_answer.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_socket->write(head);

    if (m_request.method != "HEAD") {
        m_pending = m_answer.body;
        // A negative value means no limit, whereas 0 is a real limit that sends the head alone.
        const qint64 limit = m_answer.cutAfterBytes >= 0 ? m_answer.cutAfterBytes : m_answer.stallAfterBytes;
        if (limit >= 0)
            m_pending.truncate(int(limit));
    }
    sendNextPiece();
}

// With chunkBytes 4, a body of 10 bytes goes out as 4, 4 and 2, the timer calling this again for
// each later piece. Without chunking the first call sends everything. An empty body goes straight
// to finishBody().
void TestHostConnection::sendNextPiece()
{
    const int size = m_answer.chunkBytes > 0 ? m_answer.chunkBytes : m_pending.size();
    m_socket->write(m_pending.left(size));
    m_pending.remove(0, size);
    if (!m_pending.isEmpty())
        m_pieceTimer->start(m_answer.chunkIntervalMs);
    else
        finishBody();
}

// Disconnecting lets the socket write out its buffered data first, then its disconnected signal
// deletes this object.
void TestHostConnection::finishBody()
{
    // A stalled answer keeps the connection open and silent until the host stops.
    if (m_answer.stallAfterBytes < 0)
        m_socket->disconnectFromHost();
}
