// Times GetImagePath through the C interface: the cache-hit path (no lock, no database work)
// and, for comparison, first requests that render a picture.
#include "TalServerIconLib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsPerCall(Clock::time_point start, Clock::time_point end, int calls)
{
    return std::chrono::duration<double, std::micro>(end - start).count() / calls;
}

}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_getimagepath APPDIR/ DOWNLOADDIR [MODEL] [CALLS]\n"
                             "Set XDG_DATA_HOME to a scratch folder: the bench writes pictures there.\n");
        return 2;
    }
    const char *model = argc > 3 ? argv[3] : "TS-231";
    const int calls = argc > 4 ? std::atoi(argv[4]) : 200000;
    char path[4096];

    TalIconLibHandle handle = InitialIconLibDll(argv[1], argv[2], 1, "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);

    const int renders = 200;
    auto start = Clock::now();
    for (int i = 0; i < renders; ++i)
        GetImagePath(handle, model, 16 + i, 16 + i, path);
    const double renderUs = microsecondsPerCall(start, Clock::now(), renders);

    GetImagePath(handle, model, 64, 64, path);
    start = Clock::now();
    for (int i = 0; i < calls; ++i)
        GetImagePath(handle, model, 64, 64, path);
    const double hitUs = microsecondsPerCall(start, Clock::now(), calls);

    std::printf("first request (renders): %.1f us per call over %d sizes\n", renderUs, renders);
    std::printf("cache hit:               %.2f us per call over %d calls\n", hitUs, calls);
    UninitialIconLibDll(handle);
    return 0;
}
