// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Runs a QtTest object in one of the two kinds of process the library meets, chosen by the
// environment variable ICONLIB_TEST_PROCESS:
//  - "library": the process has no application object of its own; LibraryApplication makes one,
//    as the exported start-up function does for a plain C host;
//  - anything else ("host"): the test makes a QCoreApplication first, as a Qt host does.
// The test object is made after the application object and destroyed before it, so that the test
// hosts it owns can still stop their threads.
int runNetTest(const std::function<std::unique_ptr<QObject>()> &makeTest, int argc, char **argv);

// True when the running test process is of the "library" kind.
bool isLibraryProcess();

#define ICONLIB_NET_TEST_MAIN(TestClass)                                                                               \
  int main(int argc, char **argv)                                                                                      \
  {                                                                                                                    \
    return runNetTest([] { return std::unique_ptr<QObject>(new TestClass); }, argc, argv);                             \
  }
