// SPDX-License-Identifier: MIT
#include "UpdateIntervals.h"

#include <QtGlobal>

namespace {
int fromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // An override can only shorten: with a fallback of 60000, 500 is taken, while 0, -5, 90000,
    // unreadable text or no variable gives 60000.
    return ok && value > 0 && value < fallback ? value : fallback;
}
}

int UpdateIntervals::recheckMs()
{
    return fromEnvironment("ICONLIB_RECHECK_MS", kRecheckMs);
}

int UpdateIntervals::stallMs()
{
    return fromEnvironment("ICONLIB_STALL_MS", kStallMs);
}
