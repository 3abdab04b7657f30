#include "OnlineDbInstaller.h"

#include <QFile>
#include <QSaveFile>

namespace {
const qint64 kChunkSize = 256 * 1024;

bool copyInto(QFile &source, QSaveFile &target)
{
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunkSize);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            return false;
    }
    return true;
}
}

bool OnlineDbInstaller::install(const QString &staged, const QString &target, QString *reason)
{
    QFile source(staged);
    QSaveFile copy(target);
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly)) {
        *reason = QStringLiteral("cannot copy: ") + (source.isOpen() ? copy.errorString() : source.errorString());
        return false;
    }
    if (!copyInto(source, copy)) {
        copy.cancelWriting();
        *reason = QStringLiteral("copy failed: ") + copy.errorString();
        return false;
    }
    if (!copy.commit()) {
        *reason = QStringLiteral("cannot replace: ") + copy.errorString();
        return false;
    }
    return true;
}
