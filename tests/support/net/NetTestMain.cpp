#include "NetTestMain.h"

#include "LibraryApplication.h"

#include <QCoreApplication>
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
    const int result = QTest::qExec(makeTest().get(), argc, argv);
    LibraryApplication::release();
    return result;
}
