// SPDX-License-Identifier: MIT
#pragma once

// CPU time of the whole process, for tests that check that threads idle.
class ProcessCpuTime
{
public:
    // User plus system time used by the process so far, in milliseconds.
    static double usedMs();
    // CPU milliseconds the process uses while the calling thread sleeps for periodMs. A measurement,
    // not a wait for something to happen.
    static double usedMsWhileSleeping(int periodMs);
};
