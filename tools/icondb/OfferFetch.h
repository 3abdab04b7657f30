// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Fetches the database a feed names as the library's update would: its user agent, redirect rule,
// size bound and TLS, through the library's own downloader. A fetch that receives nothing for the
// stall limit fails, as in the update; so does one not complete within kWholeFetchStalls times it.
class OfferFetch
{
public:
    static constexpr int kWholeFetchStalls = 10;

    // Saves the answer to path (which must not exist). False, with why (the HTTP status when one
    // came), when no complete file arrived.
    static bool fetch(const QString &url, const QString &path, int stallMs, QString *failure);
};
