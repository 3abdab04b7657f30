// SPDX-License-Identifier: MIT
// Times the cache-hit path of GetImagePath through the C interface against the one system call a
// hit needs at least (access(), and stat() for comparison) on the same path, on one thread and on
// several, and first requests that render a picture.
#include "TalServerIconLib.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Calls per second of work, run calls times on each of threads threads at once.
double throughput(const std::function<void()> &work, int calls, int threads)
{
    std::vector<std::thread> pool;
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = 0; i < calls; ++i)
                work();
        });
    }
    for (std::thread &thread : pool)
        thread.join();
    return double(calls) * threads / secondsSince(start);
}

struct Figures
{
    double oneThread = 0;
    double manyThreads = 0;
};

}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_getimagepath APPDIR/ DOWNLOADDIR [MODEL] [CALLS] [THREADS]\n"
                     "Set XDG_DATA_HOME to a scratch folder: the bench writes pictures there.\n");
        return 2;
    }
    const char *model = argc > 3 ? argv[3] : "ZN-100";
    const int calls = argc > 4 ? std::atoi(argv[4]) : 200000;
    const int threads = argc > 5 ? std::atoi(argv[5]) : 8;

    // The library takes an application folder only by its absolute path.
    const std::string appDir = std::filesystem::absolute(argv[1]).string() + "/";
    TalIconLibHandle handle =
            InitialIconLibDll(appDir.c_str(), argv[2], 1, "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);

    const int renders = 200;
    char path[4096];
    auto start = Clock::now();
    for (int i = 0; i < renders; ++i)
        GetImagePath(handle, model, 16 + i, 16 + i, path);
    const double renderUs = secondsSince(start) * 1e6 / renders;

    GetImagePath(handle, model, 64, 64, path);
    const std::string answer = path;
    // A default answer is drawn again at every request: timing it would time misses, not hits.
    if (std::filesystem::path(answer).filename().string().rfind("default_nas", 0) == 0) {
        std::fprintf(stderr, "%s gets the default picture (%s): no hit to time\n", model, path);
        return 1;
    }
    const std::vector<std::pair<const char *, std::function<void()>>> candidates = {
            {"GetImagePath hit",
             [&] {
                 thread_local char out[4096];
                 GetImagePath(handle, model, 64, 64, out);
             }},
            {"access()", [&] { (void)access(answer.c_str(), F_OK); }},
            {"stat()",
             [&] {
                 struct stat info;
                 (void)stat(answer.c_str(), &info);
             }},
    };
    std::vector<Figures> figures(candidates.size());
    // Interleaved rounds, best of three, so that a disturbance of the machine hits all alike.
    for (int round = 0; round < 3; ++round) {
        for (size_t c = 0; c < candidates.size(); ++c) {
            figures[c].oneThread = std::max(figures[c].oneThread, throughput(candidates[c].second, calls, 1));
            figures[c].manyThreads = std::max(figures[c].manyThreads, throughput(candidates[c].second, calls, threads));
        }
    }
    UninitialIconLibDll(handle);

    std::printf("answer: %s\n", answer.c_str());
    std::printf("first request (renders): %.1f us per call over %d sizes\n", renderUs, renders);
    for (size_t c = 0; c < candidates.size(); ++c) {
        std::printf("%-17s %.3f us per call on 1 thread, %d threads scale %.2fx\n", candidates[c].first,
                    1e6 / figures[c].oneThread, threads, figures[c].manyThreads / figures[c].oneThread);
    }
    const double hitScaling = figures[0].manyThreads / figures[0].oneThread;
    for (size_t c = 1; c < candidates.size(); ++c) {
        std::printf("hit / %-8s time %.2f, scaling %.2f\n", candidates[c].first,
                    figures[c].oneThread / figures[0].oneThread,
                    hitScaling / (figures[c].manyThreads / figures[c].oneThread));
    }
    return 0;
}
