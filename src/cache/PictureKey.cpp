// SPDX-License-Identifier: MIT
#include "PictureKey.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QRegularExpression>

namespace {
// Shared by folderName() and isFolderName(); after a change, folders named with the old length
// would no longer be recognised by the sweep.
constexpr int kDigestDigits = 16;
}

QString PictureKey::folderName() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream writes each string with its length, so "ab", "c" and "a", "bc" give different
    // digests. The style itself goes into the name's prefix.
    stream << styleColour << dbFile << qint32(dbVersion) << qint32(styleVersion);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    const QLatin1String stylePart = style == IconStyle::Light ? QLatin1String("light-") : QLatin1String("dark-");
    return stylePart + QString::fromLatin1(digest.left(kDigestDigits));
}

bool PictureKey::isFolderName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^(light|dark)-[0-9a-f]{%1}$").arg(kDigestDigits));
    return pattern.match(name).hasMatch();
}
