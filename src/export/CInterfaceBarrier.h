// SPDX-License-Identifier: MIT
#pragma once

// The end of every exception at the exported functions. Hosts are C programs, or built with another
// compiler's run-time: an exception that left the library would end the host.
class CInterfaceBarrier
{
public:
    // Warns that function failed with the exception being handled and what the host gets instead.
    // Call only inside a catch block; never throws, also when no memory is left for the warning.
    static void warnFailed(const char *function, const char *outcome) noexcept;

    CInterfaceBarrier() = delete;
};
