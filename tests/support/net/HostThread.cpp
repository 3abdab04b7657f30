// SPDX-License-Identifier: MIT
#include "HostThread.h"

#include <chrono>
#include <future>
#include <thread>

bool HostThread::run(const std::function<void()> &body, int timeoutMs)
{
    // The task keeps its own copy of body, so a detached thread does not need the caller's
    // function object, but whatever body captured by reference must outlive the thread.
    std::packaged_task<void()> task(body);
    std::future<void> ended = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = ended.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    if (inTime)
        thread.join();
    else
        thread.detach();
    return inTime;
}
