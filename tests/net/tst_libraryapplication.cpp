// SPDX-License-Identifier: MIT
// The application object the library keeps for a host without one, in a process that starts
// without any application object.
#include "CheckUpdateWorker.h"
#include "EventWait.h"
#include "HttpRequestOptions.h"
#include "LibraryApplication.h"
#include "ProcessCpuTime.h"
#include "TestUpdateHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

class LibraryApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void createsOneOnlyWhenNoneExists();
    void neverTouchesAHostApplication();
    void countsUsersAcrossThreads();
    void startAndEndOnThreadsThatComeAndGo();
    void tasksRunOnTheApplicationThread();
    void failuresReachTheirCallerAndTheThreadServesOn();
    void libraryThreadIdles();
    void waitsWithoutAnyApplicationReturnAtOnce();
};

void LibraryApplicationTest::createsOneOnlyWhenNoneExists()
{
    QVERIFY(QCoreApplication::instance() == nullptr);
    LibraryApplication::acquire();
    QCoreApplication *made = QCoreApplication::instance();
    QVERIFY(made != nullptr);
    QVERIFY(LibraryApplication::ownsApplication());
    // Made on the library's own thread, where it is also destroyed.
    QVERIFY(made->thread() != QThread::currentThread());

    LibraryApplication::acquire();
    QCOMPARE(QCoreApplication::instance(), made);
    LibraryApplication::release();
    QCOMPARE(QCoreApplication::instance(), made);
    LibraryApplication::release();
    QVERIFY(QCoreApplication::instance() == nullptr);
    QVERIFY(!LibraryApplication::ownsApplication());

    // An unbalanced release is ignored and a later start makes a new object.
    LibraryApplication::release();
    LibraryApplication::acquire();
    QVERIFY(QCoreApplication::instance() != nullptr);
    LibraryApplication::release();
    QVERIFY(QCoreApplication::instance() == nullptr);
}

void LibraryApplicationTest::neverTouchesAHostApplication()
{
    int argc = 0;
    {
        QCoreApplication host(argc, nullptr);
        LibraryApplication::acquire();
        QCOMPARE(QCoreApplication::instance(), &host);
        QVERIFY(!LibraryApplication::ownsApplication());
        LibraryApplication::release();
        QCOMPARE(QCoreApplication::instance(), &host);
    }
    QVERIFY(QCoreApplication::instance() == nullptr);
}

void LibraryApplicationTest::countsUsersAcrossThreads()
{
    LibraryApplication::acquire();
    QCoreApplication *made = QCoreApplication::instance();
    std::vector<std::thread> users;
    for (int i = 0; i < 4; ++i) {
        users.emplace_back([] {
            for (int round = 0; round < 200; ++round) {
                LibraryApplication::acquire();
                LibraryApplication::release();
            }
        });
    }
    for (std::thread &user : users)
        user.join();
    QCOMPARE(QCoreApplication::instance(), made);
    QVERIFY(LibraryApplication::ownsApplication());
    LibraryApplication::release();
    QVERIFY(QCoreApplication::instance() == nullptr);
}

// A host may start on a thread that has ended by the time another thread ends the library's use.
void LibraryApplicationTest::startAndEndOnThreadsThatComeAndGo()
{
    for (int round = 0; round < 3; ++round) {
        std::thread([] { LibraryApplication::acquire(); }).join();
        QVERIFY(QCoreApplication::instance() != nullptr);
        std::thread([] { LibraryApplication::release(); }).join();
        QVERIFY(QCoreApplication::instance() == nullptr);
    }
}

void LibraryApplicationTest::tasksRunOnTheApplicationThread()
{
    LibraryApplication::acquire();
    QThread *applicationThread = QCoreApplication::instance()->thread();
    std::vector<std::thread> callers;
    std::atomic<int> onApplicationThread{0};
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                LibraryApplication::run([&] {
                    if (QThread::currentThread() == applicationThread)
                        ++onApplicationThread;
                    // Nested use from the library thread runs at once instead of waiting for itself.
                    LibraryApplication::run([] {});
                });
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    QCOMPARE(onApplicationThread.load(), 200);
    LibraryApplication::release();
}

// A task that throws (no memory left) fails the call that asked for it; an event handler that throws
// loses its event. Neither ends the library thread, which runs the next task.
void LibraryApplicationTest::failuresReachTheirCallerAndTheThreadServesOn()
{
    LibraryApplication::acquire();
    QVERIFY_EXCEPTION_THROWN(LibraryApplication::run([] { throw std::bad_alloc(); }), std::bad_alloc);
    QThread *applicationThread = QCoreApplication::instance()->thread();
    std::atomic<bool> thrown{false};
    QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&thrown] {
                thrown = true;
                throw std::runtime_error("event handler failed");
            },
            Qt::QueuedConnection);
    QTRY_VERIFY(thrown.load());
    QThread *ranOn = nullptr;
    LibraryApplication::run([&] { ranOn = QThread::currentThread(); });
    QCOMPARE(ranOn, applicationThread);
    LibraryApplication::release();
}

// A loop that spins uses about the whole period; an idle process a few milliseconds.
void LibraryApplicationTest::libraryThreadIdles()
{
    const double limitMs = 100.0;
    const int periodMs = 1000;
    LibraryApplication::acquire();
    LibraryApplication::run([] {});
    const double servingMs = ProcessCpuTime::usedMsWhileSleeping(periodMs);
    LibraryApplication::release();
    const double asleepMs = ProcessCpuTime::usedMsWhileSleeping(periodMs);
    qInfo("process CPU over %d ms: %.1f ms with the application object, %.1f ms after it", periodMs, servingMs,
          asleepMs);
    QVERIFY2(servingMs < limitMs, qPrintable(QString::number(servingMs)));
    QVERIFY2(asleepMs < limitMs, qPrintable(QString::number(asleepMs)));
}

void LibraryApplicationTest::waitsWithoutAnyApplicationReturnAtOnce()
{
    QVERIFY(QCoreApplication::instance() == nullptr);
    QElapsedTimer clock;
    clock.start();
    EventWait wait;
    QCOMPARE(wait.wait(5000), EventWait::NoEventLoop);

    HttpRequestOptions options(QStringLiteral("http://127.0.0.1:%1/").arg(TestUpdateHost::closedPort()));
    options.setTimeout(5000);
    CheckUpdateWorker worker(nullptr);
    QCOMPARE(worker.sendRequest(options), int(QNetworkReply::OperationCanceledError));
    QCOMPARE(worker.m_httpStatus, 0);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

int main(int argc, char **argv)
{
    // As in a host without Qt, the library's thread is the first to use Qt, and so becomes Qt's main
    // thread, on which every application object the library makes is made.
    LibraryApplication::acquire();
    LibraryApplication::release();
    LibraryApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_libraryapplication.moc"
