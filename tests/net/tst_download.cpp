// SPDX-License-Identifier: MIT
// The file downloader against the local test update host: what ends up on disk, how often finished()
// comes, and what a download that cannot start does.
#include "DownloadManager.h"
#include "EventWait.h"
#include "LogCapture.h"
#include "NetTestMain.h"
#include "ReplyFailure.h"
#include "TestFiles.h"
#include "TestUpdateHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>

namespace {
// An upper bound for one wait, not an expected duration. A wait returns as soon as its signal
// comes, so the full ten seconds pass only when something hangs.
const int kTransferDeadlineMs = 10000;

// Waits for the downloader's finished(); true when it came within the deadline.
bool waitForFinished(EventWait *wait)
{
    // The deadline passing and the thread being told to quit both come back as false; callers here
    // don't need to tell them apart.
    return wait->wait(kTransferDeadlineMs) == EventWait::Signalled;
}

// A later finished(), queued or from the network, would have to arrive within the quiet period.
bool noFurtherFinished(DownloadManager *manager, int quietMs = 150)
{
    // This EventWait starts watching now, so a finished() emitted earlier goes unseen. That is why
    // finishedOnce also compares the count of a spy attached before the start.
    EventWait quiet;
    quiet.watch(manager, &DownloadManager::finished);
    return quiet.wait(quietMs) == EventWait::DeadlineReached;
}

// Starts the download and waits for its end: empty when it started and finished exactly once, else
// what went wrong.
QString finishedOnce(DownloadManager &manager)
{
    // Both the spy and the watch are attached before startDownload(), so a finished() emitted
    // during that call is counted too.
    QSignalSpy finished(&manager, &DownloadManager::finished);
    EventWait wait;
    wait.watch(&manager, &DownloadManager::finished);
    if (!manager.startDownload())
        return QStringLiteral("the download did not start");
    if (!waitForFinished(&wait))
        return QStringLiteral("the download did not finish in time");
    // The quiet period runs first and the count is read after it. A second signal that came
    // together with the first leaves the quiet period silent but makes the count 2, so both checks
    // are needed.
    if (!noFurtherFinished(&manager) || finished.count() != 1)
        return QStringLiteral("the download finished more than once");
    return QString();
}

// A finished reply as the network layer hands it over, with the headers given and no body left.
class CannedReply : public QNetworkReply
{
public:
    // A null header value leaves the header out altogether, while an empty one would be set as an
    // empty header. Rows pass QByteArray() for a header that was not sent.
    CannedReply(QNetworkAccessManager::Operation operation, int status, const QByteArray &contentLength,
                const QByteArray &transferEncoding)
    {
        // The setters for operation, attributes, headers and the finished flag are protected in
        // QNetworkReply, so only a subclass can build a reply in a chosen state.
        setOperation(operation);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        if (!contentLength.isNull())
            setRawHeader("Content-Length", contentLength);
        if (!transferEncoding.isNull())
            setRawHeader("Transfer-Encoding", transferEncoding);
        // Sets only what isFinished() reports; no finished() signal is emitted, and none is needed
        // because the reply is inspected directly.
        setFinished(true);
        open(QIODevice::ReadOnly);
    }
    void abort() override { }

protected:
    // With -1 there is nothing to read, so a check that uses this reply has to rely on the byte
    // count it is given.
    qint64 readData(char *, qint64) override { return -1; }
};

// A reply that delivers its body and then finishes without an error, whatever length it announced:
// what the network layer does at some timings when a server closes before the end.
class EarlyEndReply : public QNetworkReply
{
public:
    // The reply is complete at once but stays silent until the event loop runs. The announced
    // length and the body are independent: 50000 announced with 20000 bytes of body is the cut
    // answer, 20000 with 20000 the whole one.
    EarlyEndReply(const QNetworkRequest &request, qint64 announced, const QByteArray &body, QObject *parent)
        : QNetworkReply(parent),
          m_body(body)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so m_read
        // follows what the reader has really taken.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // After the downloader has connected to the reply, as the network layer's signals come.
        QTimer::singleShot(0, this, [this, announced] {
            // Status and length are set before metaDataChanged(), because a slot connected to that
            // signal may read them at once. The timer has this reply as its context, so deleting
            // the reply first cancels the whole sequence.
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
            setRawHeader("Content-Length", QByteArray::number(announced));
            emit metaDataChanged();
            emit readyRead();
            emit downloadProgress(m_body.size(), announced);
            // The flag goes up before the signal, so a slot on finished() sees isFinished() as
            // true. setError() is never called, hence error() stays NoError even for a body that
            // is too short.
            setFinished(true);
            emit finished();
        });
    }
    void abort() override { }
    // The unread rest plus whatever the base class holds, as QIODevice asks of overrides. With a
    // body of 20000 and 16000 bytes read, 4000 are left.
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Limited to what is left, so the copy never runs past the body. Once all of it has been
        // read the count is 0 and m_read stays at the size of the body.
        const qint64 count = std::min(maxSize, qint64(m_body.size()) - m_read);
        std::memcpy(data, m_body.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    QByteArray m_body;
    // Offset of the next unread byte, from 0 up to the size of m_body; readData moves it and
    // bytesAvailable subtracts it.
    qint64 m_read = 0;
};

// Hands every request an EarlyEndReply; nothing goes out on the network.
class EarlyEndAccess : public QNetworkAccessManager
{
public:
    EarlyEndAccess(qint64 announced, const QByteArray &body) : m_announced(announced), m_body(body) { }

protected:
    // The get() and post() calls of QNetworkAccessManager all end up here, so overriding this one
    // method replaces the network. The operation is ignored, and the reply always calls itself a
    // GET.
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        // The access manager is the parent, so a reply that nobody deletes goes away with it.
        return new EarlyEndReply(request, m_announced, m_body, this);
    }

private:
    qint64 m_announced;
    QByteArray m_body;
};
}

// Qt Test runs the private slots as tests and calls init() before each row of a data table. Each
// row therefore starts with an empty folder and an empty request log, while the host and its
// routes last for the whole run.
class DownloadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void transfers_data();
    void transfers();
    void shortBodies_data();
    void shortBodies();
    void bodyEndingBeforeItsLength_data();
    void bodyEndingBeforeItsLength();
    void sizeLimit_data();
    void sizeLimit();
    void existingFileIsOverwritten();
    void failedWriteFailsTheTransfer();
    void stalledTransferEndedByTheCaller_data();
    void stalledTransferEndedByTheCaller();
    void stallLimit_data();
    void stallLimit();
    void threadQuitEndsTheCallersWaitAndTheManagerCleansUp();
    void downloadThatCannotStart_data();
    void downloadThatCannotStart();

private:
    TestUpdateHost m_host;
    // Holds the folder of the current row; replacing the pointer in init() deletes the previous
    // folder with everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void DownloadTest::initTestCase()
{
    // When this check fails, Qt Test runs none of the test functions, so they may take a running
    // host for granted.
    QVERIFY(m_host.start());
}

void DownloadTest::init()
{
    m_host.clearRequests();
    // The old QTemporaryDir is destroyed here and removes its files, so the checks that count
    // directory entries can't see leftovers of an earlier row.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void DownloadTest::transfers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sendContentLength");
    QTest::addColumn<int>("chunkBytes");
    // Rows that don't trickle use 0 here, and rows that aren't cut use -1 in cutAfterBytes;
    // transfers() takes any cutAfterBytes from 0 up as a cut.
    QTest::addColumn<int>("cutAfterBytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("kept");
    // An empty string means that the row expects no particular error line, not that the log must
    // be free of errors.
    QTest::addColumn<QString>("errorLine");

    const QString none;
    QTest::newRow("whole file") << "/db/deviceicon_dl.db" << 200 << true << 0 << -1 << "deviceicon_dl.db" << true
                                << none;
    // The file name is the last part of the path after decoding, so b%20c.db in the URL becomes "b
    // c.db" on disk.
    QTest::newRow("%20 in the path") << "/a/b%20c.db" << 200 << true << 0 << -1 << "b c.db" << true << none;
    // The body of 50000 bytes goes out in pieces of 9000: five full ones and a last one of 5000.
    // Without a length the downloader can't know the total until the end.
    QTest::newRow("trickled, no Content-Length")
            << "/slow.db" << 200 << false << 9000 << -1 << "slow.db" << true << none;
    // A redirect status is not an error for the downloader: the body that came with it is kept,
    // and the single request counted in transfers() shows that nothing was followed.
    QTest::newRow("301 with a body is stored") << "/moved.db" << 301 << true << 0 << -1 << "moved.db" << true << none;
    // The host sends the full body with this status as well, so the row shows that received bytes
    // alone don't make a kept file.
    QTest::newRow("404 leaves no file") << "/missing.db" << 404 << true << 0 << -1 << "missing.db" << false
                                        << "DownloadManager::downloadError error: QNetworkReply::ContentNotFoundError";
    // The network layer reports the cut as an error or, at some timings, not at all; either way the
    // file is not kept.
    QTest::newRow("cut in the middle leaves no file")
            << "/cut.db" << 200 << true << 0 << 20000 << "cut.db" << false << none;
}

void DownloadTest::transfers()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, sendContentLength);
    QFETCH(int, chunkBytes);
    QFETCH(int, cutAfterBytes);
    QFETCH(QString, fileName);
    QFETCH(bool, kept);
    QFETCH(QString, errorLine);

    const QByteArray body = TestFiles::patternBytes(50000);
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes(body, status);
    answer.sendContentLength = sendContentLength;
    answer.chunkBytes = chunkBytes;
    answer.chunkIntervalMs = 20;
    answer.cutAfterBytes = cutAfterBytes;
    m_host.setRoute(path, answer);

    // Capturing starts before the downloader exists, so the line that startDownload() writes is
    // the first one in the log.
    const LogCapture log(LogCapture::AllThreads);
    DownloadManager manager(nullptr, m_host.url(path), m_dir->path());
    const QString outcome = finishedOnce(manager);
    QVERIFY2(outcome.isEmpty(), qPrintable(outcome));

    const QString file = m_dir->path() + QLatin1Char('/') + fileName;
    QCOMPARE(QFile::exists(file), kept);
    // savedFile() and failure() are opposites after a finished transfer: either there is a path
    // and no failure text, or an empty path and some text.
    QCOMPARE(manager.savedFile(), kept ? file : QString());
    QCOMPARE(manager.failure().isEmpty(), kept);
    if (kept)
        QCOMPARE(TestFiles::readFile(file), body);
    // Counts hidden files too, so a partial file left behind under another name would show up as
    // well.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), kept ? 1 : 0);
    // After a cut the network layer may ask once more, at some timings, before it gives up.
    const int requests = m_host.requests().size();
    QVERIFY2(requests == 1 || (cutAfterBytes >= 0 && requests == 2), qPrintable(QString::number(requests)));
    for (const auto &request : m_host.requests())
        QCOMPARE(request.method, QByteArray("GET"));

    const QStringList lines = log.lines();
    QCOMPARE(lines.first(), QStringLiteral("DownloadManager::startDownload"));
    QCOMPARE(lines.last(), QStringLiteral("DownloadManager::downloadFinished"));
    // Looked for anywhere in the log, since other lines may come between the start and the end.
    if (!errorLine.isEmpty())
        QVERIFY2(lines.contains(errorLine), qPrintable(lines.join(QLatin1Char('\n'))));
    const QStringList progress = log.linesStartingWith(QStringLiteral("DownloadManager::downloadProgress"));
    QVERIFY(!progress.isEmpty());
    const QString line = QStringLiteral("DownloadManager::downloadProgress bytesReceived: %1  bytesTotal: %2");
    // At the end both numbers are 50000 even in the row without a Content-Length, because the last
    // progress signal gives the received size as the total.
    if (kept)
        QCOMPARE(progress.last(), line.arg(body.size()).arg(body.size()));
    // Split at single spaces, field 2 of the line is the received count. Putting that number back
    // into the expected text leaves only the total to compare, which must be -1 while it is
    // unknown; how much the first signal covers depends on timing.
    if (!sendContentLength)
        QCOMPARE(progress.first(), line.arg(progress.first().section(QLatin1Char(' '), 2, 2)).arg(-1));
}

void DownloadTest::shortBodies_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentLength");
    QTest::addColumn<QByteArray>("transferEncoding");
    // The column is a qint64, so the rows cast their numbers: Qt Test wants the exact type of the
    // column and doesn't convert an int.
    QTest::addColumn<qint64>("received");
    QTest::addColumn<bool>("isShort");

    const int get = QNetworkAccessManager::GetOperation;
    QTest::newRow("cut short") << get << 200 << QByteArray("50000") << QByteArray() << qint64(20000) << true;
    // The smallest short answer there can be: one byte announced and none received.
    QTest::newRow("nothing of it") << get << 200 << QByteArray("1") << QByteArray() << qint64(0) << true;
    // One byte missing is enough, and the check isn't tied to GET.
    QTest::newRow("cut short after a POST") << int(QNetworkAccessManager::PostOperation) << 200 << QByteArray("10")
                                            << QByteArray() << qint64(9) << true;
    QTest::newRow("whole") << get << 200 << QByteArray("50000") << QByteArray() << qint64(50000) << false;
    QTest::newRow("no length announced") << get << 200 << QByteArray() << QByteArray() << qint64(20000) << false;
    // A length that can't be parsed counts as no length, so there is nothing to fall short of.
    QTest::newRow("unreadable length") << get << 200 << QByteArray("many") << QByteArray() << qint64(0) << false;
    // The answer to a HEAD carries the length that a GET would have and never a body, so 0 of
    // 50000 is complete. The same holds for a 304 below.
    QTest::newRow("HEAD") << int(QNetworkAccessManager::HeadOperation) << 200 << QByteArray("50000") << QByteArray()
                          << qint64(0) << false;
    QTest::newRow("304") << get << 304 << QByteArray("50000") << QByteArray() << qint64(0) << false;
    // In HTTP the chunked encoding marks the end of the body by itself and overrides a
    // Content-Length beside it, so the 50000 must be ignored.
    QTest::newRow("chunked, with a length beside it")
            << get << 200 << QByteArray("50000") << QByteArray("chunked") << qint64(20000) << false;
    // A 204 has no body by definition, whatever length it names.
    QTest::newRow("204") << get << 204 << QByteArray("10") << QByteArray() << qint64(0) << false;
}

// Qt may finish a reply without an error although the server closed before the announced length.
void DownloadTest::shortBodies()
{
    QFETCH(int, operation);
    QFETCH(int, status);
    QFETCH(QByteArray, contentLength);
    QFETCH(QByteArray, transferEncoding);
    QFETCH(qint64, received);
    QFETCH(bool, isShort);

    // Only the operation, the status and the two headers of this reply matter; the number of bytes
    // received is passed in separately.
    const CannedReply reply(QNetworkAccessManager::Operation(operation), status, contentLength, transferEncoding);
    const QString cause = ReplyFailure::shortBody(reply, received);
    QCOMPARE(!cause.isEmpty(), isShort);
    // The text repeats both numbers, for instance 20000 of the 50000 bytes. Rows that aren't short
    // have already been checked for an empty text above.
    if (isShort)
        QCOMPARE(cause,
                 QStringLiteral("the answer ended after %1 of the %2 bytes it announced")
                         .arg(received)
                         .arg(QString::fromLatin1(contentLength)));
}

void DownloadTest::bodyEndingBeforeItsLength_data()
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("kept");
    QTest::newRow("ends before its length") << qint64(50000) << false;
    QTest::newRow("ends at its length") << qint64(20000) << true;
}

// The reply finishes without an error; only the downloader's own check of the length tells.
void DownloadTest::bodyEndingBeforeItsLength()
{
    QFETCH(qint64, announced);
    QFETCH(bool, kept);
    const QByteArray body = TestFiles::patternBytes(20000);
    // Declared before the downloader and therefore destroyed after it, so the replies it owns are
    // still there while the downloader goes away.
    EarlyEndAccess access(announced, body);
    // Nothing connects to this address, as the replaced access manager answers instead. Only the
    // last part of the path counts, since it names the file on disk.
    DownloadManager manager(nullptr, QStringLiteral("http://127.0.0.1:1/early.db"), m_dir->path());
    // Has to come before finishedOnce(), which starts the download.
    manager.setAccessManager(&access);
    const QString outcome = finishedOnce(manager);
    QVERIFY2(outcome.isEmpty(), qPrintable(outcome));

    const QString file = m_dir->path() + QStringLiteral("/early.db");
    QCOMPARE(manager.savedFile(), kept ? file : QString());
    QCOMPARE(manager.failure(),
             kept ? QString() : QStringLiteral("the answer ended after 20000 of the 50000 bytes it announced"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), kept ? QStringList{"early.db"} : QStringList());
    if (kept)
        QCOMPARE(TestFiles::readFile(file), body);
}

void DownloadTest::sizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sendContentLength");
    QTest::addColumn<bool>("kept");
    QTest::newRow("exactly the limit, announced") << 40000 << true << true;
    QTest::newRow("exactly the limit, not announced") << 40000 << false << true;
    // One byte decides: 40000 is accepted and 40001 refused. With a Content-Length the excess is
    // known before the body comes; without one it shows only by counting what arrives, so both
    // ways are tried.
    QTest::newRow("a byte over, announced") << 40001 << true << false;
    QTest::newRow("a byte over, not announced") << 40001 << false << false;
}

void DownloadTest::sizeLimit()
{
    QFETCH(int, size);
    QFETCH(bool, sendContentLength);
    QFETCH(bool, kept);
    const QByteArray body = TestFiles::patternBytes(size);
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes(body);
    answer.sendContentLength = sendContentLength;
    m_host.setRoute(QStringLiteral("/sized.db"), answer);

    DownloadManager manager(nullptr, m_host.url(QStringLiteral("/sized.db")), m_dir->path());
    manager.setMaxBytes(40000);
    EventWait wait;
    wait.watch(&manager, &DownloadManager::finished);
    QVERIFY(manager.startDownload());
    QVERIFY(waitForFinished(&wait));

    const QString file = m_dir->path() + QStringLiteral("/sized.db");
    QCOMPARE(manager.savedFile(), kept ? file : QString());
    // The text names the limit of 40000, not the size of the file.
    QCOMPARE(manager.failure(), kept ? QString() : QStringLiteral("the file is larger than 40000 bytes"));
    QCOMPARE(QFile::exists(file), kept);
    if (kept)
        QCOMPARE(TestFiles::readFile(file), body);
}

void DownloadTest::existingFileIsOverwritten()
{
    const QString file = m_dir->path() + QStringLiteral("/icons.db");
    {
        // The block closes the old file, and so flushes it, before the download opens the same
        // path.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(TestFiles::patternBytes(100000));
    }
    m_host.setRoute(QStringLiteral("/icons.db"), TestUpdateHost::Answer::bytes("fresh"));
    DownloadManager manager(nullptr, m_host.url(QStringLiteral("/icons.db")), m_dir->path());
    EventWait wait;
    wait.watch(&manager, &DownloadManager::finished);
    QVERIFY(manager.startDownload());
    QVERIFY(waitForFinished(&wait));
    // The old content was 100000 bytes and the new is 5. If the file were opened without being
    // truncated, the comparison would find the old bytes behind "fresh".
    QCOMPARE(TestFiles::readFile(file), QByteArray("fresh"));
}

// The download's file is a link to /dev/full, where every write fails with "No space left on device".
void DownloadTest::failedWriteFailsTheTransfer()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    const QString file = m_dir->path() + QStringLiteral("/full.db");
    // The link can be opened for writing like a normal file; the failure comes only once data is
    // written or flushed.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), file));
    m_host.setRoute(QStringLiteral("/full.db"), TestUpdateHost::Answer::bytes(TestFiles::patternBytes(50000)));

    DownloadManager manager(nullptr, m_host.url(QStringLiteral("/full.db")), m_dir->path());
    const QString outcome = finishedOnce(manager);
    QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    // Only the beginning is compared, because what follows the path may vary.
    QVERIFY2(manager.failure().startsWith(QStringLiteral("cannot write ") + file), qPrintable(manager.failure()));
    QVERIFY(manager.savedFile().isEmpty());
    // Both halves are needed. QFileInfo::exists() follows a link and would call a dangling one
    // absent, while isSymLink() looks at the link itself.
    QVERIFY(!QFileInfo::exists(file) && !QFileInfo(file).isSymLink());
    // Cleaning up must remove the link and leave its target alone.
    QVERIFY(QFile::exists(QStringLiteral("/dev/full")));
}

void DownloadTest::stalledTransferEndedByTheCaller_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("abort(): finished once") << false;
    QTest::newRow("destroyed: no finished") << true;
}

void DownloadTest::stalledTransferEndedByTheCaller()
{
    QFETCH(bool, destroy);
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes(TestFiles::patternBytes(40000));
    answer.stallAfterBytes = 10000;
    m_host.setRoute(QStringLiteral("/stall.db"), answer);
    const QString file = m_dir->path() + QStringLiteral("/stall.db");

    // Held by pointer so that the row "destroyed" can end the downloader in the middle of the
    // transfer.
    auto manager = std::make_unique<DownloadManager>(nullptr, m_host.url(QStringLiteral("/stall.db")), m_dir->path());
    QSignalSpy finished(manager.get(), &DownloadManager::finished);
    QVERIFY(manager->startDownload());
    // Data reaches the disk as it arrives, so the stall shows as a file of the bytes sent so far.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(file).size(), qint64(10000), kTransferDeadlineMs);
    EventWait wait;
    wait.watch(manager.get(), &DownloadManager::finished);
    // Proves that the transfer is really stuck: 10000 of 40000 bytes are on disk and no end has
    // been reported for 200 ms.
    QCOMPARE(wait.wait(200), EventWait::DeadlineReached);

    if (destroy) {
        manager.reset();
        // The spy is an object of its own, so its count can still be read after the downloader is
        // gone.
        QCOMPARE(finished.count(), 0);
    } else {
        manager->abort();
        // No event loop runs between abort() and this line, so finished() has to come from inside
        // the call. The quiet period after it catches a second one that was only queued.
        QCOMPARE(finished.count(), 1);
        QVERIFY(noFurtherFinished(manager.get()));
        QCOMPARE(finished.count(), 1);
    }
    // The partial file of 10000 bytes must be gone after either ending.
    QVERIFY(!QFile::exists(file));
}

void DownloadTest::stallLimit_data()
{
    QTest::addColumn<int>("stallAfterBytes");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("chunkIntervalMs");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("failure");

    // A limit in whole seconds is worded in seconds, so 1000 reads "1 s", whereas 500 below stays
    // "500 ms".
    QTest::newRow("headers and half the body, then nothing")
            << 20000 << 0 << 0 << 1000 << QStringLiteral("no data received for 1 s");
    QTest::newRow("headers, then nothing") << 0 << 0 << 0 << 500 << QStringLiteral("no data received for 500 ms");
    // The answer is delayed by ten minutes, far beyond the deadline of the test, so not even
    // headers arrive.
    QTest::newRow("nothing after the request")
            << -1 << 600000 << 0 << 500 << QStringLiteral("no data received for 500 ms");
    // Takes twice the limit and more, but never pauses for as long as the limit.
    QTest::newRow("slow but steady is not ended") << -1 << 0 << 200 << 1000 << QString();
}

void DownloadTest::stallLimit()
{
    QFETCH(int, stallAfterBytes);
    QFETCH(int, delayMs);
    QFETCH(int, chunkIntervalMs);
    QFETCH(int, limitMs);
    QFETCH(QString, failure);
    const QByteArray body = TestFiles::patternBytes(40000);
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes(body);
    answer.stallAfterBytes = stallAfterBytes;
    answer.delayMs = delayMs;
    if (chunkIntervalMs > 0) {
        // 40000 bytes in pieces of 3000 make 14 pieces with 13 pauses of 200 ms, about 2.6 s in
        // all. That is over twice the limit of 1000 ms, though each pause is only a fifth of it.
        answer.chunkBytes = 3000;
        answer.chunkIntervalMs = chunkIntervalMs;
    }
    m_host.setRoute(QStringLiteral("/stall.db"), answer);

    DownloadManager manager(nullptr, m_host.url(QStringLiteral("/stall.db")), m_dir->path());
    manager.setStallTimeout(limitMs);
    QElapsedTimer clock;
    clock.start();
    const QString outcome = finishedOnce(manager);
    QVERIFY2(outcome.isEmpty(), qPrintable(outcome));

    const QString file = m_dir->path() + QStringLiteral("/stall.db");
    const bool kept = failure.isEmpty();
    // A steady answer shows something only when it outlasts the limit.
    if (kept)
        QVERIFY2(clock.elapsed() > 2 * limitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(manager.failure(), failure);
    QCOMPARE(manager.savedFile(), kept ? file : QString());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), kept ? QStringList{"stall.db"} : QStringList());
    if (kept)
        QCOMPARE(TestFiles::readFile(file), body);
}

void DownloadTest::threadQuitEndsTheCallersWaitAndTheManagerCleansUp()
{
    TestUpdateHost::Answer answer = TestUpdateHost::Answer::bytes(TestFiles::patternBytes(40000));
    answer.stallAfterBytes = 5000;
    m_host.setRoute(QStringLiteral("/quit.db"), answer);
    const QString file = m_dir->path() + QStringLiteral("/quit.db");
    // Address and folder are worked out here, on the test's thread, so the other thread needs
    // neither m_host nor m_dir.
    const QString url = m_host.url(QStringLiteral("/quit.db"));
    const QString dir = m_dir->path();

    QThread thread;
    // A failing check returns from the test at once, and destroying a QThread that still runs ends
    // the program. The guard quits and joins the thread first.
    const auto stopThread = qScopeGuard([&thread] {
        thread.quit();
        thread.wait();
    });
    std::atomic<int> outcome{-1};
    std::atomic<int> finishedCount{0};
    // Without a context object the lambda runs on the thread that emits started(), which is the
    // new one. The downloader and its wait are therefore created, used and destroyed there.
    connect(&thread, &QThread::started, [&] {
        EventWait wait;
        // Declared after the wait, so it is destroyed first when the lambda ends; its destructor
        // removes the partial file before the thread finishes.
        DownloadManager manager(nullptr, url, dir);
        QObject::connect(&manager, &DownloadManager::finished, [&] { ++finishedCount; });
        wait.watch(&manager, &DownloadManager::finished);
        if (manager.startDownload())
            outcome = wait.wait(kTransferDeadlineMs);
    });
    thread.start();
    // Quitting earlier could hit a transfer that hasn't begun; 5000 bytes on disk show that it is
    // under way and stalled.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(file).size(), qint64(5000), kTransferDeadlineMs);
    thread.quit();
    // One second is far below the ten that the inner wait allows, so a thread that ends in time
    // was ended by quit() and not by the deadline.
    QVERIFY(thread.wait(1000));
    QCOMPARE(outcome.load(), int(EventWait::ThreadQuit));
    QCOMPARE(finishedCount.load(), 0);
    QVERIFY(!QFile::exists(file));
}

void DownloadTest::downloadThatCannotStart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("dirKind");
    QTest::addColumn<bool>("cannotWriteLine");

    enum
    {
        // The order matters: downloadThatCannotStart() can't see this enum and compares with the
        // bare numbers 0 and 1, taking anything else for the missing folder.
        TempDir,
        NoDir,
        MissingDir
    };
    QTest::newRow("path ends with /") << "/files/" << int(TempDir) << true;
    // An empty path but not a null one, so it still gives an address of the host without a file
    // name. The row "empty URL" uses a null string to get no address at all.
    QTest::newRow("empty path") << "" << int(TempDir) << true;
    // Names are judged after decoding: %2E%2E turns into "..", and further down a%2F.. turns into
    // "a/..", whose last part is again "..".
    QTest::newRow("..") << "/a/%2E%2E" << int(TempDir) << true;
    QTest::newRow(".") << "/a/." << int(TempDir) << true;
    QTest::newRow("decoded / before ..") << "/a%2F.." << int(TempDir) << true;
    QTest::newRow("backslash") << "/x%5C..%5Cevil.db" << int(TempDir) << true;
    QTest::newRow("NUL") << "/x%00.db" << int(TempDir) << true;
    QTest::newRow("newline") << "/x%0A.db" << int(TempDir) << true;
    QTest::newRow("DEL") << "/x%7F.db" << int(TempDir) << true;
    // The two bytes C2 85 are the UTF-8 form of U+0085, a control character outside ASCII.
    QTest::newRow("C1 control") << "/x%C2%85.db" << int(TempDir) << true;
    QTest::newRow("empty URL") << QString() << int(TempDir) << false;
    QTest::newRow("empty folder") << "/fine.db" << int(NoDir) << false;
    QTest::newRow("folder missing") << "/fine.db" << int(MissingDir) << true;
}

void DownloadTest::downloadThatCannotStart()
{
    QFETCH(QString, path);
    QFETCH(int, dirKind);
    QFETCH(bool, cannotWriteLine);

    // This route would succeed in a usable folder, so in the two rows with /fine.db only the
    // folder can stop the download.
    m_host.setRoute(QStringLiteral("/fine.db"), TestUpdateHost::Answer::bytes("data"));
    const QString url = path.isNull() ? QString() : m_host.url(path);
    const QString dir = dirKind == 0 ? m_dir->path()
            : dirKind == 1           ? QString()
                                     : m_dir->path() + QStringLiteral("/none");

    const LogCapture log(LogCapture::AllThreads);
    DownloadManager manager(nullptr, url, dir);
    QSignalSpy finished(&manager, &DownloadManager::finished);
    QVERIFY(!manager.startDownload());
    // No signal may come at all, not even a queued one: a caller learns of the refusal from the
    // return value alone.
    QVERIFY(noFurtherFinished(&manager, 30));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(m_host.requests().size(), 0);
    // Folders are listed too, so creating the missing "none" folder would fail the test as well as
    // leaving a file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    QStringList expected{QStringLiteral("DownloadManager::startDownload")};
    if (cannotWriteLine)
        expected << QStringLiteral("DownloadManager::startDownload output file can't write!!");
    // The whole log is compared, so a refused start writes one or two lines and nothing else.
    QCOMPARE(log.lines(), expected);
}

ICONLIB_NET_TEST_MAIN(DownloadTest)
#include "tst_download.moc"
