// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <future>
#include <mutex>
#include <thread>

class QEventLoop;
class TestHostServer;

// A scripted HTTP/1.1 server on 127.0.0.1 for tests: it answers each path with a scripted answer and
// records every request it received. It runs on a thread of its own, so a client that blocks the test
// thread in a wait is still served.
//
//     TestUpdateHost host;                                  // or TestUpdateHost host(TestUpdateHost::TrustedTls);
//     QVERIFY(host.start());
//     host.setRoute("/feed.xml", TestUpdateHost::Answer::bytes(feed));
//     TestUpdateHost::Answer slow = TestUpdateHost::Answer::bytes(data);
//     slow.delayMs = 2000;
//     host.setRoute("/slow", slow);
//     ... request host.url("/feed.xml") ...
//     QCOMPARE(host.requests().size(), 1);
//
// Paths are matched as sent (percent-escapes included) without their query; an unknown path gets 404. Every answer
// carries "Connection: close" and the connection is closed once the answer has been sent (or cut). Routes may be
// changed while the host runs. A HEAD request gets the headers of its route's answer without the body.
//
// TLS: TrustedTls presents a certificate for 127.0.0.1 issued by a throw-away test CA, and start()
// makes this process (only) trust that CA by adding it to the default TLS configuration.
// UntrustedTls presents a self-signed certificate for 127.0.0.1 that no client trusts. ExpiredTls
// presents a certificate for 127.0.0.1 from the trusted test CA that expired a day ago. The
// certificates are made by the build with the openssl command (see TestCertificates). Under Wine a
// native TlsFront serves TLS in front of the host, and clients trust the CA through the Wine
// prefix's ROOT store, where the build puts it.
class TestUpdateHost : public QObject
{
    Q_OBJECT

public:
    enum Security
    {
        Plain,
        TrustedTls,
        UntrustedTls,
        ExpiredTls
    };

    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    // What the host answers on one path.
    struct Answer
    {
        int status = 200;
        // Sent after the status line, in this order (Content-Length and Connection are added by the host).
        HeaderList headers;
        QByteArray body;
        // Without Content-Length the end of the body is the end of the connection.
        bool sendContentLength = true;
        // Time between the complete request and the status line.
        int delayMs = 0;
        // Sends only this many bytes of the body, then sends nothing more and keeps the connection open.
        qint64 stallAfterBytes = -1;
        // Sends only this many bytes of the body, then closes the connection.
        qint64 cutAfterBytes = -1;
        // When above 0, the body goes out in pieces of this many bytes, chunkIntervalMs apart.
        int chunkBytes = 0;
        int chunkIntervalMs = 0;
        // Validators sent as ETag and Last-Modified when set. A GET whose If-None-Match names the
        // ETag, or (without If-None-Match) whose If-Modified-Since equals Last-Modified, gets
        // "304 Not Modified" without a body, as a web server answers.
        QByteArray etag;
        QByteArray lastModified;

        static Answer bytes(const QByteArray &body, int status = 200);
        // The file's content; an unreadable file gives an empty body.
        static Answer file(const QString &path);
    };

    // A request as the host received it.
    struct Request
    {
        QByteArray method;
        // Path and query as sent on the request line.
        QByteArray target;
        // In the order received, names as sent.
        HeaderList headers;
        QByteArray body;

        // The value of the first header of that name (case-insensitive); null when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        QList<QByteArray> headerNames() const;
    };

    explicit TestUpdateHost(Security security = Plain, QObject *parent = nullptr);
    ~TestUpdateHost() override;

    // Listens on an ephemeral port of 127.0.0.1. False when it cannot listen or, in a TLS mode, when
    // the certificates could not be made.
    bool start();
    // Closes the listener and every open connection; start() may be called again afterwards. Like the
    // destructor, it must run while the process's application object exists (Qt delivers nothing to
    // the host's thread without one).
    void stop();
    bool isRunning() const;

    quint16 port() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT" followed by pathAndQuery.
    QString url(const QString &pathAndQuery) const;

    void setRoute(const QString &path, const Answer &answer);
    void removeRoute(const QString &path);

    QList<Request> requests() const;
    void clearRequests();

    // A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
    static quint16 closedPort();

    // Used by the connections on the host's thread.
    Answer answerFor(const QByteArray &path) const;
    // answer, or 304 Not Modified when the request's validators match it.
    static Answer conditional(const Answer &answer, const Request &request);
    void record(const Request &request);
    Security security() const;

private:
    // The body of the host's thread: its server and event loop, until stop() ends the loop.
    void serve(std::promise<void> *ready);
    // Runs call on the host's thread and returns its result.
    int runOnHostThread(const std::function<int()> &call);

    Security m_security;
    // A standard mutex, so that ThreadSanitizer sees the hand-over of routes and requests.
    mutable std::mutex m_mutex;
    QList<QPair<QString, Answer>> m_routes;
    QList<Request> m_requests;
    std::thread m_thread;
    QEventLoop *m_loop = nullptr;
    TestHostServer *m_server = nullptr;
    quint16 m_port = 0;
};
