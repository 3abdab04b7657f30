// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// "icondb feed": writes the release feed that offers a database, or checks that a feed and a
// database agree.
class FeedCommand
{
public:
    // Runs the command on the full argument list (program name, "feed", ...); returns the exit code:
    //  feed DB URL [-o FEED]: 0 after writing the feed (to FEED, else standard output), 1 when DB is
    //    no icon database or FEED cannot be written;
    //  feed --check FEED DB: 0 when the feed, read as the library reads it, offers DB's version,
    //    style version and SHA-256 digest, 1 otherwise (each disagreement on a line of its own);
    //  2 for a malformed command line.
    static int run(const QStringList &arguments);
};
