// SPDX-License-Identifier: MIT
#pragma once

#include "SmallFileSystem.h"

#include <QtTest>

#include <memory>

// main() of a full-disk test: enters the private mount namespace before anything starts a thread.
// WithApplication makes a QCoreApplication, as QTEST_GUILESS_MAIN does; the C-interface test runs
// without one, as a host without Qt.
#define FULL_DISK_TEST_MAIN(TestObject, WithApplication)                                                               \
  int main(int argc, char **argv)                                                                                      \
  {                                                                                                                    \
    SmallFileSystem::enterPrivateMountNamespace();                                                                     \
    std::unique_ptr<QCoreApplication> app(WithApplication ? new QCoreApplication(argc, argv) : nullptr);               \
    TestObject test;                                                                                                   \
    return QTest::qExec(&test, argc, argv);                                                                            \
  }

// Skips the test, with the reason, where the file system could not be mounted.
#define SKIP_WITHOUT_SMALL_FILE_SYSTEM(fs)                                                                             \
  if (!(fs).isMounted())                                                                                               \
    QSKIP(qPrintable(QStringLiteral("no small file system: ") + (fs).error()));
