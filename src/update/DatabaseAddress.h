// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The one rule for the database address a release feed may name: https always; the feed's own scheme
// when the feed itself was fetched over http or read from a file (redirections never lower safety);
// an http or https address only with a host.
class DatabaseAddress
{
public:
    // Empty when the library accepts url from a feed fetched over feedScheme ("https", "http" or
    // "file"); otherwise why not, worded for a publisher or host developer.
    static QString problem(const QString &url, const QString &feedScheme);
};
