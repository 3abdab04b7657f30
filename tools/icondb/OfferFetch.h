// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Fetches the database a feed names as the library's update would: its user agent, redirect rule,
// size bound and TLS, through the library's own downloader; a fetch that receives nothing for the
// time limit, or is not complete by then, fails.
class OfferFetch
{
public:
    // Saves the answer to path (which must not exist). False, with why (the HTTP status when one
    // came), when no complete file arrived.
    static bool fetch(const QString &url, const QString &path, int timeoutMs, QString *failure);
};
