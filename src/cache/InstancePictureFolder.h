// SPDX-License-Identifier: MIT
#pragma once

#include "PictureFolder.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct PictureKey;

// The picture folder an instance answers from, for the key of the database it has in use. Requests
// read current() without a lock; a change of the key (another database taken into use) publishes a
// new folder, and every folder the instance has used stays valid, and in place on disk, for its life.
class InstancePictureFolder
{
public:
    InstancePictureFolder() = default;
    InstancePictureFolder(const InstancePictureFolder &) = delete;
    InstancePictureFolder &operator=(const InstancePictureFolder &) = delete;
    ~InstancePictureFolder();

    // The folder for key inside cacheFolder; nothing changes when it is the current one already.
    void use(const QString &cacheFolder, const PictureKey &key);
    // Empty until use() was called.
    const PictureFolder &current() const { return *m_current.load(std::memory_order_acquire); }

private:
    struct Used
    {
        QString cacheFolder;
        QString name;
        std::unique_ptr<const PictureFolder> folder;
    };

    static const PictureFolder s_none;
    std::atomic<const PictureFolder *> m_current{&s_none};
    std::mutex m_usedLock;
    std::vector<Used> m_used;
};
