// SPDX-License-Identifier: MIT
#include "InstancePictureFolder.h"

#include "PictureFolders.h"
#include "PictureKey.h"

#include <QDir>

const PictureFolder InstancePictureFolder::s_none;

InstancePictureFolder::~InstancePictureFolder()
{
    for (const Used &used : m_used)
        PictureFolders::release(used.cacheFolder, used.name);
}

void InstancePictureFolder::use(const QString &cacheFolder, const PictureKey &key)
{
    const QString name = key.folderName();
    const QString path = cacheFolder + QDir::separator() + name;
    const std::lock_guard<std::mutex> locker(m_usedLock);
    // Compares with the current folder only: switching from A to B and back to A adds three
    // entries, and the destructor releases each.
    if (current().path() == path)
        return;
    PictureFolders::acquire(cacheFolder, name);
    m_used.push_back({cacheFolder, name, std::make_unique<const PictureFolder>(path)});
    // Published last, once the folder is owned by m_used; growing the vector moves the pointers,
    // not the folders.
    m_current.store(m_used.back().folder.get(), std::memory_order_release);
}
