// SPDX-License-Identifier: MIT
#include "PictureFolder.h"

#include <QDir>

// The prefix is converted once, so build() only copies bytes.
PictureFolder::PictureFolder(const QString &path)
    : m_path(path),
      m_prefix((path + QDir::separator()).toUtf8().toStdString())
{
}
