// SPDX-License-Identifier: MIT
#pragma once

#include <QSaveFile>
#include <QString>
#include <QTemporaryFile>

class QByteArray;
class QFile;

// Writes a file under a temporary name beside its target and renames it into place only when
// every write and the flush check out. QSaveFile alone is not enough: its buffered writes can fail
// at commit (a full file system) and commit() still renames the incomplete file into place. Here
// the temporary file is written unbuffered, so each write reports its failure: a short write is
// followed by one for the rest, which fails with the reason. On any failure the temporary file is
// removed and the target, old or absent, stays as it was.
class CheckedSaveFile
{
public:
    enum class Durability
    {
        // Synced to disk before the rename, which replaces an existing target: installed databases.
        Synced,
        // Atomic but not synced, for files that can be made again (cache pictures): the sync costs
        // more than drawing a small picture. An existing complete target is kept, an empty one (left
        // by a power cut) is replaced.
        Unsynced,
    };

    // Writes bytes to path. False, with what failed in *error, when the file could not be written
    // completely.
    static bool write(const QString &path, const QByteArray &bytes, QString *error,
                      Durability durability = Durability::Synced);
    // Writes a copy of the file source to target, as write() does with Synced.
    static bool copy(const QString &source, const QString &target, QString *error);

private:
    CheckedSaveFile(const QString &path, Durability durability);
    bool open();
    bool append(const QByteArray &bytes);
    bool appendAll(QFile &source);
    bool commit();
    bool putInPlace();
    bool renameUnsynced();
    bool fail(const QString &step);
    void discard();

    const QString m_path;
    const Durability m_durability;
    QSaveFile m_synced;
    QTemporaryFile m_unsynced;
    QFileDevice &m_file;
    QString m_error;
};
