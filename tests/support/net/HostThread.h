// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Runs code on a std::thread, a thread that Qt did not start, as a host's own threads are.
class HostThread
{
public:
    // Runs body on a new std::thread and joins it. False when body did not end within timeoutMs; the
    // thread is then left running (detached) so that the test can fail instead of hanging.
    static bool run(const std::function<void()> &body, int timeoutMs = 15000);
};
