// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The optional integrity check of a downloaded database against the SHA-256 digest the feed gave.
class FileSha256
{
public:
    // True when expectedHex (64 hex digits, any case) is empty or equals the file's digest; otherwise
    // false, with the reason in *reason.
    static bool matches(const QString &path, const QByteArray &expectedHex, QString *reason);
    // The file's digest as 64 lower-case hex digits; empty, with the reason, when it cannot be read.
    static QByteArray ofFile(const QString &path, QString *reason);
    // True for 64 hex digits.
    static bool isDigest(const QByteArray &hex);
};
