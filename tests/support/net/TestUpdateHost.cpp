// SPDX-License-Identifier: MIT
#include "TestUpdateHost.h"

#include "TestCertificates.h"
#include "TestHostServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

TestUpdateHost::Answer TestUpdateHost::Answer::bytes(const QByteArray &body, int status)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

// A file that cannot be opened still gives status 200, so a wrong path shows up as an empty body,
// not as an error.
TestUpdateHost::Answer TestUpdateHost::Answer::file(const QString &path)
{
    QFile file(path);
    return bytes(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

QByteArray TestUpdateHost::Request::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

// Tests for null, not for empty, because header() returns a null array when no name matches.
bool TestUpdateHost::Request::hasHeader(const QByteArray &name) const
{
    return !header(name).isNull();
}

QList<QByteArray> TestUpdateHost::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names << header.first;
    return names;
}

TestUpdateHost::TestUpdateHost(Security security, QObject *parent) : QObject(parent), m_security(security) { }

// Destroying a std::thread that is still joinable ends the process, so the thread has to be joined
// or detached here.
TestUpdateHost::~TestUpdateHost()
{
    stop();
}

// Checks the certificates before any thread exists, then starts the thread, waits until its server
// object is there and has it listen. On a running host it changes nothing and returns true.
bool TestUpdateHost::start()
{
    if (isRunning())
        return true;
    if (m_security != Plain) {
        if (!TestCertificates::instance().isValid())
            return false;
        // An expired certificate needs a trusted issuer too, so that expiry is the reason for its
        // rejection. UntrustedTls leaves the default configuration alone.
        if (m_security == TrustedTls || m_security == ExpiredTls)
            TestCertificates::trustTestCa();
    }
    std::promise<void> ready;
    m_thread = std::thread([this, &ready] { serve(&ready); });
    // serve() sets m_server before it signals, so the job posted next has a server to go to.
    ready.get_future().wait();
    m_port = quint16(runOnHostThread([this] { return m_server->listenOnLoopback(); }));
    // Ends the idle thread, so that a failed start leaves the host stopped and start() can be
    // tried again.
    if (m_port == 0)
        stop();
    return m_port != 0;
}

// A std::thread rather than a QThread: Qt's threads are detached, so QThread::wait() returns before
// the thread's own clean-up has run (OpenSSL frees its per-thread state there), and a process that
// ends right after it would see that state as leaked. join() waits for the whole clean-up.
void TestUpdateHost::serve(std::promise<void> *ready)
{
    // The loop and the server are made here because Qt objects belong to the thread that creates
    // them; connections are then handled on this thread. Both live on its stack, so m_loop and
    // m_server are valid only until exec() returns.
    QEventLoop loop;
    TestHostServer server(this);
    m_loop = &loop;
    m_server = &server;
    ready->set_value();
    loop.exec();
}

// Does nothing on a host that is not running, so the destructor may call it after an explicit
// stop.
void TestUpdateHost::stop()
{
    if (!m_thread.joinable())
        return;
    if (QCoreApplication::instance() == nullptr) {
        // Nothing would reach the host's thread; waiting for it would hang the test.
        qWarning("TestUpdateHost: stopped after the application object was destroyed; thread left running");
        m_thread.detach();
        return;
    }
    // Shutting down and quitting form one job on the host's thread, where the sockets and the loop
    // live. The loop ends after the job, and serve() then destroys the server.
    runOnHostThread([this] {
        m_server->shutDown();
        m_loop->quit();
        return 0;
    });
    m_thread.join();
    // The pointers are cleared after the join, when the thread no longer uses them.
    m_loop = nullptr;
    m_server = nullptr;
    m_port = 0;
}

// Blocks until the job has set the result, which is why the job may capture these locals by
// reference. Calling it on the host's own thread would deadlock, as that thread would wait for a
// job only it can run.
int TestUpdateHost::runOnHostThread(const std::function<int()> &call)
{
    std::promise<int> result;
    m_server->post([&] { result.set_value(call()); });
    return result.get_future().get();
}

bool TestUpdateHost::isRunning() const
{
    return m_thread.joinable();
}

quint16 TestUpdateHost::port() const
{
    return m_port;
}

QString TestUpdateHost::url(const QString &pathAndQuery) const
{
    const QString scheme = m_security == Plain ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(pathAndQuery);
}

// An existing route is replaced in place, so a path has at most one entry and removeRoute() can
// stop at the first match.
void TestUpdateHost::setRoute(const QString &path, const Answer &answer)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto &route : m_routes) {
        if (route.first == path) {
            route.second = answer;
            return;
        }
    }
    m_routes.append({path, answer});
}

void TestUpdateHost::removeRoute(const QString &path)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_routes.size(); ++i) {
        if (m_routes.at(i).first == path) {
            m_routes.removeAt(i);
            return;
        }
    }
}

// Returns a copy taken under the lock; requests that arrive later do not appear in it.
QList<TestUpdateHost::Request> TestUpdateHost::requests() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void TestUpdateHost::clearRequests()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

// The system picks a free port for the probe, which gives it up again on closing. The result is 0
// if the probe cannot listen.
quint16 TestUpdateHost::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The caller gets its own copy, so changing a route does not affect an answer already being
// delayed or sent.
TestUpdateHost::Answer TestUpdateHost::answerFor(const QByteArray &path) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &route : m_routes) {
        if (route.first.toUtf8() == path)
            return route.second;
    }
    return Answer::bytes("not found", 404);
}

TestUpdateHost::Answer TestUpdateHost::conditional(const Answer &answer, const Request &request)
{
    if (answer.status != 200 || request.method != "GET")
        return answer;
    // If-None-Match takes precedence: when it is sent and differs from the ETag, the full answer
    // goes out even if the date matches. Both validators are compared as exact bytes, so a later
    // date in If-Modified-Since does not match. An unset validator never matches.
    const bool matches = request.hasHeader("If-None-Match")
            ? !answer.etag.isEmpty() && request.header("If-None-Match") == answer.etag
            : !answer.lastModified.isEmpty() && request.header("If-Modified-Since") == answer.lastModified;
    if (!matches)
        return answer;
    // The copy keeps the headers, validators and delay of the route, so a 304 is as slow as the
    // full answer would be.
    Answer notModified = answer;
    notModified.status = 304;
    notModified.body.clear();
    return notModified;
}

// Called on the host's thread while the test thread may be reading the list, hence the lock.
void TestUpdateHost::record(const Request &request)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.append(request);
}

TestUpdateHost::Security TestUpdateHost::security() const
{
    return m_security;
}
