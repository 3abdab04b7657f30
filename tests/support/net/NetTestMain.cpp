// SPDX-License-Identifier: MIT
#include "NetTestMain.h"

#include "LibraryApplication.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <cstdio>

bool isLibraryProcess()
{
    return qgetenv("ICONLIB_TEST_PROCESS") == "library";
}

int runNetTest(const std::function<std::unique_ptr<QObject>()> &makeTest, int argc, char **argv)
{
    if (!isLibraryProcess()) {
        QCoreApplication app(argc, argv);
        LibraryApplication::acquire();
        if (LibraryApplication::ownsApplication()) {
            std::fprintf(stderr, "LibraryApplication made an application object beside the host's\n");
            return 1;
        }
        const int result = QTest::qExec(makeTest().get(), argc, argv);
        LibraryApplication::release();
        return result;
    }
    LibraryApplication::acquire();
    if (!LibraryApplication::ownsApplication()) {
        std::fprintf(stderr, "LibraryApplication made no application object\n");
        return 1;
    }
    // The application object lives on the library's thread; the test thread processes events as a
    // host thread may, and Qt gives a thread other than the application's an event dispatcher only
    // when it makes an event loop there.
    QEventLoop dispatcherMaker;
    const int result = QTest::qExec(makeTest().get(), argc, argv);
    LibraryApplication::release();
    return result;
}
