// SPDX-License-Identifier: MIT
#include "FileSha256.h"

#include <QCryptographicHash>
#include <QFile>

#include <cctype>

namespace {
constexpr int kDigestHexLength = 64;
}

QByteArray FileSha256::ofFile(const QString &path, QString *reason)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData() reads the open file to its end and returns false when reading fails, so a partly
    // read file yields no digest.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *reason = QStringLiteral("cannot read %1 for its SHA-256 digest: %2").arg(path, file.errorString());
        // Empty can only mean failure, since even a file of zero bytes has a 64-digit digest.
        return QByteArray();
    }
    return hash.result().toHex();
}

bool FileSha256::matches(const QString &path, const QByteArray &expectedHex, QString *reason)
{
    // Decided before the file is opened, so without a digest even an unreadable path passes.
    if (expectedHex.isEmpty())
        return true;
    const QByteArray actual = ofFile(path, reason);
    // ofFile() has already filled *reason.
    if (actual.isEmpty())
        return false;
    // toHex() writes lower case, so only the feed's digits need folding.
    if (actual == expectedHex.toLower())
        return true;
    *reason = QStringLiteral("SHA-256 digest %1 differs from the feed's %2")
                      .arg(QString::fromLatin1(actual), QString::fromLatin1(expectedHex));
    return false;
}

bool FileSha256::isDigest(const QByteArray &hex)
{
    if (hex.size() != kDigestHexLength)
        return false;
    for (const char ch : hex) {
        // isxdigit() is undefined for negative values, which bytes from 0x80 up are where char is
        // signed.
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return false;
    }
    return true;
}
