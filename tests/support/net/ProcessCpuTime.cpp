// SPDX-License-Identifier: MIT
#include "ProcessCpuTime.h"

#include <QThread>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <sys/resource.h>
#endif

double ProcessCpuTime::usedMs()
{
#ifdef _WIN32
    FILETIME creation, exit, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return 0.0;
    // A FILETIME is a count of 100 ns units split into two 32-bit halves, and 10000 units make one
    // millisecond: 30000 kernel plus 20000 user units give 5.0.
    auto hundredNs = [](const FILETIME &time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return double(hundredNs(kernel) + hundredNs(user)) / 10000.0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &time) { return double(time.tv_sec) * 1000.0 + double(time.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
#endif
}

// The difference covers all threads of the process, so work done elsewhere during the sleep counts
// too, while the sleeping caller adds almost nothing.
double ProcessCpuTime::usedMsWhileSleeping(int periodMs)
{
    const double before = usedMs();
    QThread::msleep(static_cast<unsigned long>(periodMs));
    return usedMs() - before;
}
