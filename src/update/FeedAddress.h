// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Where the release feed is fetched from, and whether the request uses TLS.
struct FeedAddress
{
    QString url;
    bool isHttps = false;

    // A feed URL given by the host wins; otherwise host type 1 picks the alternative update host
    // and every other value the primary one.
    static FeedAddress choose(const QString &updateUrl, int updateHostType);
};
