// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb feed": writes the release feed that offers a database, or checks that a feed and a
// database agree.
class FeedCommand
{
public:
    // Runs the command on the full argument list (program name, "feed", ...); returns the exit code:
    //  feed DB URL [--feed-scheme S] [-o FEED]: 0 after writing the feed (to FEED, else standard
    //    output), 1 when DB is no icon database or FEED cannot be written, 2 (nothing written) when
    //    the library refuses URL from a feed served over S (DatabaseAddress);
    //  feed --check FEED DB [--feed-scheme S] [--online [--timeout T]]: prints the address FEED
    //    names; 0 when the library accepts it and the feed, read as the library reads it, offers DB's
    //    version, style version and SHA-256 digest (with --online: and the address serves exactly
    //    DB), 1 otherwise (each disagreement on a line of its own);
    //  2 for a malformed command line.
    static int run(const QStringList &arguments);
};
