#pragma once

class QObject;

// Runs a QtTest object in one of the two kinds of process the library meets, chosen by the
// environment variable ICONLIB_TEST_PROCESS:
//  - "library": the process has no application object of its own; LibraryApplication makes one,
//    as the exported start-up function does for a plain C host;
//  - anything else ("host"): the test makes a QCoreApplication first, as a Qt host does.
int runNetTest(QObject *test, int argc, char **argv);

// True when the running test process is of the "library" kind.
bool isLibraryProcess();

#define ICONLIB_NET_TEST_MAIN(TestClass)   \
    int main(int argc, char **argv)        \
    {                                      \
        TestClass test;                    \
        return runNetTest(&test, argc, argv); \
    }
