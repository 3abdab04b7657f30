// SPDX-License-Identifier: MIT
#pragma once

// How often a living instance asks the feed again, and how long a transfer may receive nothing
// before it is ended. Tests and diagnosis shorten them through the environment (milliseconds):
// ICONLIB_RECHECK_MS and ICONLIB_STALL_MS; anything else keeps the defaults.
class UpdateIntervals
{
public:
    static constexpr int kRecheckMs = 24 * 3600 * 1000;
    static constexpr int kStallMs = 60 * 1000;

    static int recheckMs();
    static int stallMs();
};
