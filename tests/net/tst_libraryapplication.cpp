// The application object the library keeps for a host without one, in a process that starts
// without any application object.
#include "CheckUpdateWorker.h"
#include "EventWait.h"
#include "HttpRequestOptions.h"
#include "LibraryApplication.h"
#include "TestUpdateHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>

#include <thread>
#include <vector>

class LibraryApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void createsOneOnlyWhenNoneExists();
    void neverTouchesAHostApplication();
    void countsUsersAcrossThreads();
    void waitsWithoutAnyApplicationReturnAtOnce();
};

void LibraryApplicationTest::createsOneOnlyWhenNoneExists()
{
    QVERIFY(QCoreApplication::instance() == nullptr);
    LibraryApplication::acquire();
    QCoreApplication *made = QCoreApplication::instance();
    QVERIFY(made != nullptr);
    QVERIFY(LibraryApplication::ownsApplication());
    QCOMPARE(made->thread(), QThread::currentThread());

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

QTEST_APPLESS_MAIN(LibraryApplicationTest)
#include "tst_libraryapplication.moc"
