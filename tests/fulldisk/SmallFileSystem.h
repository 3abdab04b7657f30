// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTemporaryDir>

// A small real file system for tests of full disks: a tmpfs of a given size, mounted on a new
// temporary folder inside a mount namespace private to the test process, so that nothing outside
// the process sees it and it vanishes with the process. Needs Linux and root.
class SmallFileSystem
{
public:
    // Moves the process into a private mount namespace. Call first thing in main(), while the
    // process has one thread (the kernel refuses a new namespace to a threaded process). Empty when
    // mounting is possible, otherwise why not (reported by unavailableReason()).
    static QString enterPrivateMountNamespace();
    static QString unavailableReason();

    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const;

    // Writes the file name until the file system is full, then gives back leaveBytes of it.
    bool fill(const QString &name, qint64 leaveBytes = 0);
    qint64 freeBytes() const;

private:
    QTemporaryDir m_root;
    bool m_mounted = false;
    QString m_error;
};
