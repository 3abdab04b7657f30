#pragma once

#include <QSaveFile>
#include <QString>

class QByteArray;
class QFile;

// Writes a file under a temporary name beside its target and renames it into place only when
// every write, the flush and the size on disk check out. QSaveFile alone is not enough: its
// buffered writes can fail at commit (a full file system) and commit() still renames the
// incomplete file into place. Here the temporary file is written unbuffered, so each write reports
// its failure. On any failure the temporary file is removed and the target, old or absent, stays
// as it was.
class CheckedSaveFile
{
public:
    // Writes bytes to path. False, with what failed in *error, when the file could not be written
    // completely.
    static bool write(const QString &path, const QByteArray &bytes, QString *error);
    // Writes a copy of the file source to target, as write() does.
    static bool copy(const QString &source, const QString &target, QString *error);

private:
    explicit CheckedSaveFile(const QString &path);
    bool open();
    bool append(const QByteArray &bytes);
    bool appendAll(QFile &source);
    bool commit();
    bool fail(const QString &step);

    QSaveFile m_file;
    qint64 m_written = 0;
    QString m_error;
};
