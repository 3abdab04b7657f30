// SPDX-License-Identifier: MIT
// The synchronous request against the local test update host: encoding, headers, methods and the
// outcome of each kind of ending.
#include "CheckUpdateWorker.h"
#include "HostThread.h"
#include "HttpRequestOptions.h"
#include "NetTestMain.h"
#include "TestCertificates.h"
#include "TestUpdateHost.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
using Pairs = QList<QPair<QString, QString>>;

// A QMap sorts by key and keeps the last value of a repeated key. Rows can thus list parameters
// out of order and still expect a sorted result: b, a goes out as a, b.
QMap<QString, QString> toMap(const Pairs &pairs)
{
    QMap<QString, QString> map;
    for (const auto &pair : pairs)
        map.insert(pair.first, pair.second);
    return map;
}

// The headers this library sets, in the order the host received them.
QList<QByteArray> ownHeaderNames(const TestUpdateHost::Request &request)
{
    // Headers outside this list, such as Host, which Qt adds on its own, are left out, so the
    // expected order depends only on the names given here.
    static const QList<QByteArray> own = {"User-Agent", "Content-Type",   "Connection", "Cache-Control",
                                          "Pragma",     "Content-Length", "X-Extra"};
    QList<QByteArray> names;
    // The outer loop runs over what was received, so the result keeps that order, and a header
    // sent twice would appear twice. Names are matched in any case but returned in the spelling of
    // the list.
    for (const QByteArray &name : request.headerNames()) {
        for (const QByteArray &candidate : own) {
            if (name.compare(candidate, Qt::CaseInsensitive) == 0)
                names << candidate;
        }
    }
    return names;
}

int urlQuery()
{
    return HttpRequestOptions::UrlQuery;
}

// Where a row of outcomes() sends its request. The values travel as int, so the rows cast them and
// the enum needs no registration with Qt's type system.
enum Target
{
    PlainHost,
    TrustedTlsHost,
    UntrustedTlsHost,
    NobodyListens
};
}

// Needed before Pairs can be a column type. The alias has a use of its own here: written out, the
// type contains a comma, which the macro would take for a second argument.
Q_DECLARE_METATYPE(Pairs)

class HttpRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requestFromAnAddressAlone();
    void setTimeoutIgnoresNonPositiveValues_data();
    void setTimeoutIgnoresNonPositiveValues();
    void encodingHeadersAndMethods_data();
    void encodingHeadersAndMethods();
    void sameRecordSentTwiceCarriesTheQueryTwice();
    void encodingsThatAreNotSentReturnAtOnce_data();
    void encodingsThatAreNotSentReturnAtOnce();
    void outcomes_data();
    void outcomes();
    void stallLimit_data();
    void stallLimit();
    void responseSizeLimit_data();
    void responseSizeLimit();
    void threadQuitEndsARequestAsCancelled_data();
    void threadQuitEndsARequestAsCancelled();
    void requestOnAHostThread();

private:
    // Only this host has its request log cleared by init(), and only its log is counted in the
    // tests; the two TLS hosts serve outcomes() alone.
    TestUpdateHost m_host;
    TestUpdateHost m_trustedHost{TestUpdateHost::TrustedTls};
    TestUpdateHost m_untrustedHost{TestUpdateHost::UntrustedTls};
};

void HttpRequestTest::initTestCase()
{
    QVERIFY(m_host.start());
    // On failure the message shows what went wrong with the certificates rather than a bare false.
    QVERIFY2(m_trustedHost.start(), qPrintable(TestCertificates::instance().problem()));
    QVERIFY(m_untrustedHost.start());
    for (TestUpdateHost *host : {&m_host, &m_trustedHost, &m_untrustedHost})
        host->setRoute(QStringLiteral("/echo"), TestUpdateHost::Answer::bytes("hello"));
    m_host.setRoute(QStringLiteral("/missing"), TestUpdateHost::Answer::bytes("gone", 404));
    m_host.setRoute(QStringLiteral("/broken"), TestUpdateHost::Answer::bytes("oops", 500));
    TestUpdateHost::Answer moved = TestUpdateHost::Answer::bytes("moved here", 301);
    // The target exists and answers 200 with "hello". Following the redirect would therefore give
    // a visibly different result from the 301 and "moved here" that the test expects.
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/echo")));
    m_host.setRoute(QStringLiteral("/moved"), moved);
    TestUpdateHost::Answer late = TestUpdateHost::Answer::bytes("late");
    // Three seconds is longer than both the limit of 300 ms in outcomes() and the one second that
    // a quitting thread gets, so neither test can end by receiving the answer.
    late.delayMs = 3000;
    m_host.setRoute(QStringLiteral("/late"), late);
    TestUpdateHost::Answer cut = TestUpdateHost::Answer::bytes(QByteArray(50000, 'x'));
    cut.cutAfterBytes = 20000;
    m_host.setRoute(QStringLiteral("/cut"), cut);
    TestUpdateHost::Answer stalled = TestUpdateHost::Answer::bytes(QByteArray(50000, 'x'));
    stalled.stallAfterBytes = 25000;
    m_host.setRoute(QStringLiteral("/stalled"), stalled);
    TestUpdateHost::Answer silent = TestUpdateHost::Answer::bytes("never sent");
    // Ten minutes, longer than any limit used with this route, so the request always ends before
    // the answer comes.
    silent.delayMs = 600000;
    m_host.setRoute(QStringLiteral("/silent"), silent);
    // Takes more than twice the stall limits used here, but never pauses for as long as one.
    TestUpdateHost::Answer steady = TestUpdateHost::Answer::bytes(QByteArray(28000, 's'));
    // 28000 bytes in pieces of 2000 make 14 pieces with 13 pauses of 200 ms, about 2.6 s. That
    // exceeds twice the stall limit of 1000 ms and also the limit of 1500 ms for a whole exchange.
    steady.chunkBytes = 2000;
    steady.chunkIntervalMs = 200;
    m_host.setRoute(QStringLiteral("/steady"), steady);
}

void HttpRequestTest::init()
{
    // The routes set in initTestCase() stay; only the log starts afresh, so the tests can count
    // requests from zero.
    m_host.clearRequests();
}

// Options made from an address alone send a GET without body under the library's user agent, and a
// fresh worker reports the exchange as a success.
void HttpRequestTest::requestFromAnAddressAlone()
{
    HttpRequestOptions options(m_host.url(QStringLiteral("/echo")));
    options.setTimeout(10000);
    CheckUpdateWorker worker(nullptr);
    // The call blocks until the exchange is over. It returns the same code that it leaves in
    // m_errorCode, and 0 means success.
    QCOMPARE(worker.sendRequest(options), 0);
    QCOMPARE(worker.m_errorCode, 0);
    QCOMPARE(worker.m_httpStatus, 200);
    QCOMPARE(worker.m_responseData, QByteArray("hello"));

    const QList<TestUpdateHost::Request> received = m_host.requests();
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().method, QByteArray("GET"));
    QCOMPARE(received.first().target, QByteArray("/echo"));
    QCOMPARE(received.first().header("User-Agent"), QByteArray("Torvik Brellow"));
    QVERIFY(!received.first().hasHeader("Content-Type"));
    QVERIFY(received.first().body.isEmpty());
    // Read after sending, since sendRequest() stores the encoding it settled on in the caller's
    // options.
    QCOMPARE(options.paramEncoding, int(HttpRequestOptions::UrlQuery));
}

void HttpRequestTest::setTimeoutIgnoresNonPositiveValues_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("expected");
    // The value -1 stands for no limit; it is what the options start with and what they keep when
    // a call is ignored.
    QTest::newRow("zero") << 0 << 0 << -1;
    QTest::newRow("negative") << -5 << -5 << -1;
    QTest::newRow("positive") << 30000 << 30000 << 30000;
    // Once set, a limit can be changed but not removed: the second call with -1 leaves the 500 in
    // place.
    QTest::newRow("cannot be cleared again") << 500 << -1 << 500;
}

void HttpRequestTest::setTimeoutIgnoresNonPositiveValues()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, expected);
    HttpRequestOptions options(QStringLiteral("http://x/"));
    options.setTimeout(first);
    options.setTimeout(second);
    QCOMPARE(options.timeoutMs, expected);
}

void HttpRequestTest::encodingHeadersAndMethods_data()
{
    QTest::addColumn<QString>("method");
    // A 0 leaves the choice to the method: in the rows below GET and HEAD put the parameters into
    // the URL, and the other methods use a form body. resolvedEncoding is the value expected after
    // sending.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<Pairs>("params");
    QTest::addColumn<Pairs>("headers");
    QTest::addColumn<int>("resolvedEncoding");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // An empty value stands for a header that isn't sent; headerOrder confirms this because the
    // name is missing there too.
    QTest::addColumn<QByteArray>("contentLength");
    QTest::addColumn<QList<QByteArray>>("headerOrder");
    QTest::addColumn<QByteArray>("cacheControl");

    const int urlQuery = HttpRequestOptions::UrlQuery;
    const int form = HttpRequestOptions::FormUrlEncoded;
    const QByteArray formType("application/x-www-form-urlencoded;charset=UTF-8");
    const QList<QByteArray> plainOrder = {"User-Agent", "Connection", "Cache-Control", "Pragma"};
    const QList<QByteArray> formOrder = {"User-Agent",    "Content-Type", "Connection",
                                         "Cache-Control", "Pragma",       "Content-Length"};
    const Pairs none;

    QTest::newRow("GET without parameters")
            << "GET" << 0 << none << none << urlQuery << QByteArray("/echo") << QByteArray() << QByteArray()
            << QByteArray() << plainOrder << QByteArray("no-cache");
    // The space becomes %20 and not a plus sign, and the order is that of the map, not of the row.
    QTest::newRow("GET parameters sorted and encoded")
            << "GET" << 0 << Pairs{{"b", "x y"}, {"a", "1"}} << none << urlQuery << QByteArray("/echo?a=1&b=x%20y")
            << QByteArray() << QByteArray() << QByteArray() << plainOrder << QByteArray("no-cache");
    // The map compares character codes, so "B" comes before "b". Plus and slash are escaped, the
    // four characters ~-._ stay as they are, and the u with diaeresis goes out as its two UTF-8
    // bytes.
    QTest::newRow("GET upper case sorts first, UTF-8, reserved characters")
            << "GET" << 0 << Pairs{{"b", "\u00fc"}, {"B", "a+b/c~-._"}} << none << urlQuery
            << QByteArray("/echo?B=a%2Bb%2Fc~-._&b=%C3%BC") << QByteArray() << QByteArray() << QByteArray()
            << plainOrder << QByteArray("no-cache");
    QTest::newRow("HEAD parameters go into the URL")
            << "HEAD" << 0 << Pairs{{"a", "1"}} << none << urlQuery << QByteArray("/echo?a=1") << QByteArray()
            << QByteArray() << QByteArray() << plainOrder << QByteArray("no-cache");
    // The ampersand inside the value must be escaped, or it would start a new parameter. The
    // length counts the encoded body: "k=v%26w" is 7 bytes, though the value itself has only 3
    // characters.
    QTest::newRow("POST form body") << "POST" << 0 << Pairs{{"k", "v&w"}} << none << form << QByteArray("/echo")
                                    << QByteArray("k=v%26w") << formType << QByteArray("7") << formOrder
                                    << QByteArray("no-cache");
    // The library sets no Content-Type here; Qt adds its own default (with a warning) to a POST whose
    // URL has a query.
    QTest::newRow("POST with parameters in the URL")
            << "POST" << urlQuery << Pairs{{"k", "v"}} << none << urlQuery << QByteArray("/echo?k=v") << QByteArray()
            << QByteArray("application/x-www-form-urlencoded") << QByteArray("0")
            << QList<QByteArray>{"User-Agent", "Connection",     "Cache-Control",
                                 "Pragma",     "Content-Length", "Content-Type"}
            << QByteArray("no-cache");
    QTest::newRow("PUT form body") << "PUT" << 0 << Pairs{{"a", "1"}, {"b", "2"}} << none << form << QByteArray("/echo")
                                   << QByteArray("a=1&b=2") << formType << QByteArray("7") << formOrder
                                   << QByteArray("no-cache");
    // Method names are passed on as written. A lower-case "post" reaches the host in lower case,
    // yet the form encoding is chosen for it all the same.
    QTest::newRow("lower-case post is a custom method")
            << "post" << 0 << Pairs{{"k", "v"}} << none << form << QByteArray("/echo") << QByteArray("k=v") << formType
            << QByteArray("3") << formOrder << QByteArray("no-cache");
    // Without parameters the body is empty, but the form type and a length of 0 are still sent.
    QTest::newRow("custom method without parameters")
            << "PATCH" << 0 << none << none << form << QByteArray("/echo") << QByteArray() << formType
            << QByteArray("0") << formOrder << QByteArray("no-cache");
    // Unlike the other form methods, DELETE sends no Content-Length, though it still carries the
    // Content-Type.
    QTest::newRow("DELETE") << "DELETE" << 0 << none << none << form << QByteArray("/echo") << QByteArray() << formType
                            << QByteArray()
                            << QList<QByteArray>{"User-Agent", "Content-Type", "Connection", "Cache-Control", "Pragma"}
                            << QByteArray("no-cache");
    QTest::newRow("extra headers replace fixed ones and follow them")
            << "GET" << 0 << none << Pairs{{"X-Extra", "1"}, {"Cache-Control", "max-age=0"}} << urlQuery
            << QByteArray("/echo") << QByteArray() << QByteArray() << QByteArray()
            << QList<QByteArray>{"User-Agent", "Connection", "Pragma", "Cache-Control", "X-Extra"}
            << QByteArray("max-age=0");
    // The 99 from the caller must not reach the host: the body has 7 bytes, and a larger length
    // would leave the host waiting for the rest.
    QTest::newRow("computed Content-Length replaces a given one")
            << "POST" << 0 << Pairs{{"k", "v&w"}} << Pairs{{"Content-Length", "99"}} << form << QByteArray("/echo")
            << QByteArray("k=v%26w") << formType << QByteArray("7") << formOrder << QByteArray("no-cache");
}

void HttpRequestTest::encodingHeadersAndMethods()
{
    QFETCH(QString, method);
    QFETCH(int, encoding);
    QFETCH(Pairs, params);
    QFETCH(Pairs, headers);
    QFETCH(int, resolvedEncoding);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, contentLength);
    QFETCH(QList<QByteArray>, headerOrder);
    QFETCH(QByteArray, cacheControl);

    HttpRequestOptions options(m_host.url(QStringLiteral("/echo")), method, false);
    options.paramEncoding = encoding;
    options.params = toMap(params);
    options.headers = toMap(headers);
    options.setTimeout(10000);
    CheckUpdateWorker worker(nullptr);
    // Qt Test fails a test whose announced message never comes, so this is registered only for the
    // one kind of row that causes it: a POST with its parameters in the URL. It has to be in place
    // before the request is sent.
    if (method == QLatin1String("POST") && resolvedEncoding == urlQuery() && !params.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^content-type missing in HTTP POST")));

    QCOMPARE(worker.sendRequest(options), 0);
    QCOMPARE(worker.m_httpStatus, 200);
    // The route is the same for all methods, but an answer to HEAD has no body.
    QCOMPARE(worker.m_responseData, method == QLatin1String("HEAD") ? QByteArray() : QByteArray("hello"));
    QCOMPARE(options.paramEncoding, resolvedEncoding);
    // sendRequest() changes the options it is given: the query is appended to url, so afterwards
    // the record holds the full address that was requested.
    QCOMPARE(options.url, m_host.url(QString::fromLatin1(target)));

    const QList<TestUpdateHost::Request> received = m_host.requests();
    QCOMPARE(received.size(), 1);
    const TestUpdateHost::Request &request = received.first();
    QCOMPARE(request.method, method.toLatin1());
    QCOMPARE(request.target, target);
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"), contentType);
    QCOMPARE(request.header("Content-Length"), contentLength);
    // Compares the order as well as the set of names, so a header that is missing, doubled or
    // moved fails here even when its value isn't checked.
    QCOMPARE(ownHeaderNames(request), headerOrder);
    QCOMPARE(request.header("User-Agent"), QByteArray("Torvik Brellow"));
    QCOMPARE(request.header("Connection"), QByteArray("Keep-Alive"));
    QCOMPARE(request.header("Cache-Control"), cacheControl);
    QCOMPARE(request.header("Pragma"), QByteArray("no-cache"));
}

void HttpRequestTest::sameRecordSentTwiceCarriesTheQueryTwice()
{
    HttpRequestOptions options(m_host.url(QStringLiteral("/echo")));
    options.params.insert(QStringLiteral("a"), QStringLiteral("1"));
    options.setUserAgent(QStringLiteral("Device Icon DB Update"));
    options.setTimeout(10000);
    CheckUpdateWorker worker(nullptr);
    QCOMPARE(worker.sendRequest(options), 0);
    QCOMPARE(worker.sendRequest(options), 0);

    const QList<TestUpdateHost::Request> received = m_host.requests();
    QCOMPARE(received.size(), 2);
    // The first call left "?a=1" in the url of the record, and the second appends the parameters
    // again without looking for an existing query. A caller who wants a clean repeat has to use
    // fresh options.
    QCOMPARE(received.at(1).target, QByteArray("/echo?a=1?a=1"));
    QCOMPARE(received.at(1).header("User-Agent"), QByteArray("Device Icon DB Update"));
}

void HttpRequestTest::encodingsThatAreNotSentReturnAtOnce_data()
{
    QTest::addColumn<int>("encoding");
    QTest::newRow("multipart") << int(HttpRequestOptions::Multipart);
    // No encoding is assigned to 3 or 9; both must be treated like multipart, which has a name but
    // isn't sent either.
    QTest::newRow("unassigned 3") << 3;
    QTest::newRow("unknown 9") << 9;
}

void HttpRequestTest::encodingsThatAreNotSentReturnAtOnce()
{
    QFETCH(int, encoding);
    HttpRequestOptions options(m_host.url(QStringLiteral("/echo")), QStringLiteral("POST"));
    options.paramEncoding = encoding;
    options.params.insert(QStringLiteral("a"), QStringLiteral("1"));
    CheckUpdateWorker worker(nullptr);
    // Values that can't be mistaken for a result, so the checks below show that the call really
    // overwrote both of them.
    worker.m_httpStatus = 0;
    worker.m_responseData = "stale";

    // The caller gets 0 and a status of 200 although nothing went out, so a success code alone
    // doesn't prove that there was an exchange.
    QCOMPARE(worker.sendRequest(options), 0);
    QCOMPARE(worker.m_httpStatus, 200);
    QVERIFY(worker.m_responseData.isEmpty());
    QVERIFY(worker.m_errorString.isEmpty());
    QCOMPARE(options.url, m_host.url(QStringLiteral("/echo")));
    // The host is asked something else so that a request that was wrongly sent would be in the log.
    HttpRequestOptions probe(m_host.url(QStringLiteral("/echo")));
    QCOMPARE(worker.sendRequest(probe), 0);
    QCOMPARE(m_host.requests().size(), 1);
    // The skipped request was a POST and the probe is a GET, so one GET in the log means that only
    // the probe was sent.
    QCOMPARE(m_host.requests().first().method, QByteArray("GET"));
}

void HttpRequestTest::outcomes_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    // This isn't a sign of failure: the text is also filled in rows that end with code 0, such as
    // the trusted TLS one. Among these rows it is empty only when the time limit ended the
    // request.
    QTest::addColumn<bool>("hasErrorText");

    QTest::newRow("HTTP 404") << int(PlainHost) << "/missing" << 10000 << int(QNetworkReply::ContentNotFoundError)
                              << 404 << QByteArray("gone") << true;
    QTest::newRow("HTTP 500") << int(PlainHost) << "/broken" << 10000 << int(QNetworkReply::InternalServerError) << 500
                              << QByteArray("oops") << true;
    QTest::newRow("301 is not followed") << int(PlainHost) << "/moved" << 10000 << 0 << 301 << QByteArray("moved here")
                                         << true;
    // The 408 doesn't come from the host, whose answer would be a 200 after three seconds. The
    // library sets it itself when a limit runs out.
    QTest::newRow("answer after the limit")
            << int(PlainHost) << "/late" << 300 << int(QNetworkReply::TimeoutError) << 408 << QByteArray() << false;
    // The headers had already arrived, so the status stays 200, but the 20000 bytes received are
    // dropped. The error code is what tells this from a success.
    QTest::newRow("body cut short") << int(PlainHost) << "/cut" << 10000 << int(QNetworkReply::RemoteHostClosedError)
                                    << 200 << QByteArray() << true;
    QTest::newRow("connection refused") << int(NobodyListens) << "/echo" << 10000
                                        << int(QNetworkReply::ConnectionRefusedError) << 0 << QByteArray() << true;
    QTest::newRow("trusted TLS") << int(TrustedTlsHost) << "/echo" << 10000 << 0 << 200 << QByteArray("hello") << true;
    // The handshake fails before any HTTP is spoken, so there is no status, just as with a refused
    // connection.
    QTest::newRow("untrusted certificate") << int(UntrustedTlsHost) << "/echo" << 10000
                                           << int(QNetworkReply::SslHandshakeFailedError) << 0 << QByteArray() << true;
}

void HttpRequestTest::outcomes()
{
    QFETCH(int, target);
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    QFETCH(int, errorCode);
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(bool, hasErrorText);

    QString url;
    switch (target) {
    case PlainHost:
        url = m_host.url(path);
        break;
    case TrustedTlsHost:
        url = m_trustedHost.url(path);
        break;
    case UntrustedTlsHost:
        url = m_untrustedHost.url(path);
        break;
    // Reached by NobodyListens: the address is built by hand around a port without a listener, as
    // no host object can supply it.
    default:
        url = QStringLiteral("http://127.0.0.1:%1%2").arg(TestUpdateHost::closedPort()).arg(path);
    }
    // The last argument is true only for the two TLS hosts; it is taken from the address so that
    // the two can't disagree.
    HttpRequestOptions options(url, QStringLiteral("GET"), url.startsWith(QLatin1String("https://")));
    options.setTimeout(timeoutMs);
    CheckUpdateWorker worker(nullptr);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(worker.sendRequest(options), errorCode);
    QCOMPARE(worker.m_errorCode, errorCode);
    QCOMPARE(worker.m_httpStatus, httpStatus);
    QCOMPARE(worker.m_responseData, body);
    QCOMPARE(!worker.m_errorString.isEmpty(), hasErrorText);
    // For the late answer this means less than 1300 ms, well short of the 3000 ms delay, so the
    // request was ended by its limit and not by the answer.
    QVERIFY2(clock.elapsed() < timeoutMs + 1000, qPrintable(QString::number(clock.elapsed())));
}

void HttpRequestTest::stallLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("errorString");

    const int timeout = QNetworkReply::TimeoutError;
    // The limit of the whole exchange is 20 s here, so an end after one second can only come from
    // the stall limit.
    QTest::newRow("headers and half the body, then nothing")
            << "/stalled" << 1000 << 20000 << timeout << 408 << QStringLiteral("no data received for 1 s");
    QTest::newRow("nothing after the request")
            << "/silent" << 500 << 20000 << timeout << 408 << QStringLiteral("no data received for 500 ms");
    // setTimeout() ignores the -1, which leaves the stall limit as the only thing that can end
    // this request.
    QTest::newRow("nothing, without a limit of the whole exchange")
            << "/silent" << 500 << -1 << timeout << 408 << QStringLiteral("no data received for 500 ms");
    // About 2.6 s in total but only 200 ms between pieces: each piece starts the stall limit anew.
    QTest::newRow("slow but steady is not ended") << "/steady" << 1000 << 20000 << 0 << 200 << QString();
    // The limit of the whole exchange still holds; it says nothing of a stall.
    QTest::newRow("steady, past the limit of the whole exchange")
            << "/steady" << 1000 << 1500 << timeout << 408 << QString();
}

void HttpRequestTest::stallLimit()
{
    QFETCH(QString, path);
    QFETCH(int, stallMs);
    QFETCH(int, timeoutMs);
    QFETCH(int, errorCode);
    QFETCH(int, httpStatus);
    QFETCH(QString, errorString);

    HttpRequestOptions options(m_host.url(path));
    options.setTimeout(timeoutMs);
    options.stallTimeoutMs = stallMs;
    CheckUpdateWorker worker(nullptr);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(worker.sendRequest(options), errorCode);
    // A steady answer shows something only when it outlasts the stall limit.
    if (errorCode == 0)
        QVERIFY2(clock.elapsed() > 2 * stallMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(worker.m_httpStatus, httpStatus);
    // A request ended by a limit hands over no data, even though /stalled had delivered 25000
    // bytes by then.
    QCOMPARE(worker.m_responseData, errorCode == 0 ? QByteArray(28000, 's') : QByteArray());
    // The text isn't compared after a success, since it can be filled there as well.
    if (errorCode != 0)
        QCOMPARE(worker.m_errorString, errorString);
}

void HttpRequestTest::responseSizeLimit_data()
{
    // The size is that of the body the host sends, set against a limit of 30000 bytes: exactly the
    // limit passes and one byte more is refused. Each size is tried with and without a
    // Content-Length, because without one the excess shows only while counting.
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sendContentLength");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exactly the limit, announced") << 30000 << true << true;
    QTest::newRow("exactly the limit, not announced") << 30000 << false << true;
    QTest::newRow("a byte over, announced") << 30001 << true << false;
    QTest::newRow("a byte over, not announced") << 30001 << false << false;
}

void HttpRequestTest::responseSizeLimit()
{
    QFETCH(int, size);
    QFETCH(bool, sendContentLength);
    QFETCH(bool, accepted);
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes(QByteArray(size, 'f'));
    answer.sendContentLength = sendContentLength;
    m_host.setRoute(QStringLiteral("/sized"), answer);

    HttpRequestOptions options(m_host.url(QStringLiteral("/sized")));
    options.setTimeout(10000);
    options.maxResponseBytes = 30000;
    CheckUpdateWorker worker(nullptr);
    QCOMPARE(worker.sendRequest(options), accepted ? 0 : int(QNetworkReply::UnknownContentError));
    // The status is 200 in both cases, since the headers came through before the size was judged.
    // A caller must look at the error code to notice the refusal.
    QCOMPARE(worker.m_httpStatus, 200);
    // Nothing is handed over in part: an answer that is too large leaves the data empty instead of
    // cut to the limit.
    QCOMPARE(worker.m_responseData, accepted ? QByteArray(size, 'f') : QByteArray());
    if (!accepted)
        QCOMPARE(worker.m_errorString, QStringLiteral("the answer is larger than 30000 bytes"));
}

void HttpRequestTest::threadQuitEndsARequestAsCancelled_data()
{
    // The -1 is ignored by setTimeout() and so means no limit. The rows cover a request with no
    // limit at all and one with each kind of limit still running.
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("stallMs");
    QTest::newRow("without limit") << -1 << 0;
    QTest::newRow("before the limit") << 20000 << 0;
    QTest::newRow("before the stall limit") << -1 << 20000;
}

void HttpRequestTest::threadQuitEndsARequestAsCancelled()
{
    QFETCH(int, timeoutMs);
    QFETCH(int, stallMs);
    struct Result
    {
        // The fields are atomic because the other thread writes them and this one reads them. Each
        // starts with a value different from the expected one, so a lambda that never ran can't
        // pass.
        std::atomic<int> code{-1};
        std::atomic<int> status{-1};
        std::atomic<bool> empty{false};
    } result;
    QThread thread;
    const QString url = m_host.url(QStringLiteral("/late"));
    // The lambda has no context object and so runs on the new thread, where sendRequest() blocks
    // until quit() ends its wait.
    connect(&thread, &QThread::started, [&] {
        HttpRequestOptions options(url);
        options.setTimeout(timeoutMs);
        options.stallTimeoutMs = stallMs;
        CheckUpdateWorker worker(nullptr);
        result.code = worker.sendRequest(options);
        result.status = worker.m_httpStatus;
        result.empty = worker.m_responseData.isEmpty() && worker.m_errorString.isEmpty();
    });
    thread.start();
    // Waits until the host has logged the request, so that quit() hits an exchange in progress.
    // The answer is still about three seconds away.
    QTRY_COMPARE_WITH_TIMEOUT(m_host.requests().size(), 1, 5000);

    QElapsedTimer clock;
    clock.start();
    thread.quit();
    // Shorter than the delay of the route and the 20 s limits, so only quit() can have ended the
    // request in time.
    QVERIFY(thread.wait(1000));
    QVERIFY(clock.elapsed() < 1000);
    // A cancelled request has its own code and a status of 0, which tells it from a timeout with
    // its 408. Data and error text both stay empty.
    QCOMPARE(result.code.load(), int(QNetworkReply::OperationCanceledError));
    QCOMPARE(result.status.load(), 0);
    QVERIFY(result.empty.load());
}

void HttpRequestTest::requestOnAHostThread()
{
    std::atomic<int> code{-1};
    QByteArray data;
    const QString url = m_host.url(QStringLiteral("/echo"));
    // The lambda writes to locals of this function, and data is a plain QByteArray. Reading it
    // below relies on run() returning only after the lambda has ended.
    QVERIFY(HostThread::run([&] {
        HttpRequestOptions options(url);
        options.setTimeout(10000);
        CheckUpdateWorker worker(nullptr);
        code = worker.sendRequest(options);
        data = worker.m_responseData;
    }));
    QCOMPARE(code.load(), 0);
    QCOMPARE(data, QByteArray("hello"));
}

ICONLIB_NET_TEST_MAIN(HttpRequestTest)
#include "tst_httprequest.moc"
