// SPDX-License-Identifier: MIT
// A host without Qt that loads the library at run time and uses it from threads that come and go,
// as desktop hosts do: it starts an instance on one thread and ends it on another (the starting
// thread ended or still running), keeps two instances alive at once, and loads, uses and unloads
// the library again and again. Every answer is printed on its own line; the exit status is 0 when
// each one named the model's own picture at the size asked for.
//
//   threadhost threads LIBRARY APPDIR DOWNLOADDIR MODEL
//   threadhost reload  LIBRARY APPDIR DOWNLOADDIR MODEL CYCLES
#include "IconLibrary.h"
#include "RefusedFeed.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#ifdef _WIN32
#  include <windows.h>
// After windows.h, which it needs.
#  include <shellapi.h>
#endif

namespace {

// The library answers with the platform's separators.
#ifdef _WIN32
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

struct Host
{
    IconLibrary *library = nullptr;
    const char *appDir = nullptr;
    const char *downloadDir = nullptr;
    const char *model = nullptr;
    // Every request asks for a size of its own, so that each one is drawn from the database.
    int nextSize = 20;
    bool allOwn = true;

    TalIconLibHandle start() const { return library->initial(appDir, downloadDir, 1, kRefusedFeed, 0); }
    void end(TalIconLibHandle handle) const { library->uninitial(handle); }

    void ask(TalIconLibHandle handle)
    {
        const int size = nextSize++;
        char path[4096] = "";
        library->getImagePath(handle, model, size, size, path);
        const std::string answer(path);
        const std::string expected =
                kSeparator + std::string(model) + "_" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        const bool own = answer.size() > expected.size()
                && answer.compare(answer.size() - expected.size(), expected.size(), expected) == 0;
        std::printf("%s\n", path);
        if (!own) {
            std::printf("not the model's own picture: %s\n", path);
            allOwn = false;
        }
    }
};

template <typename Fn> void onThread(Fn fn)
{
    std::thread(fn).join();
}

void startAndEndOnDifferentThreads(Host &host)
{
    // Started on a thread that has ended by the time the instance is used and ended.
    TalIconLibHandle handle = nullptr;
    onThread([&] { handle = host.start(); });
    onThread([&] { host.ask(handle); });
    host.end(handle);

    // Started here, ended on a thread of its own.
    handle = host.start();
    host.ask(handle);
    onThread([&] { host.end(handle); });

    // Started on a thread that still runs while another one ends the instance.
    std::promise<void> started;
    std::promise<void> ended;
    std::thread starter([&] {
        handle = host.start();
        started.set_value();
        ended.get_future().wait();
    });
    started.get_future().wait();
    onThread([&] { host.ask(handle); });
    onThread([&] { host.end(handle); });
    ended.set_value();
    starter.join();
}

void twoInstancesAliveAtOnce(Host &host)
{
    TalIconLibHandle first = nullptr;
    onThread([&] { first = host.start(); });
    // The second starts while the first answers on another thread.
    std::thread asking([&] {
        for (int request = 0; request < 4; ++request)
            host.ask(first);
    });
    TalIconLibHandle second = host.start();
    asking.join();
    for (int round = 0; round < 2; ++round) {
        onThread([&] { host.ask(first); });
        host.ask(second);
    }
    onThread([&] { host.end(first); });
    host.ask(second);
    onThread([&] { host.end(second); });
}

// The library takes its folders as UTF-8. Windows hands main() its arguments in the ANSI code page,
// so there they are read again from the UTF-16 command line.
std::string utf8Argument([[maybe_unused]] char **argv, int index)
{
#ifdef _WIN32
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string utf8;
    if (wide && index < count) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, nullptr, 0, nullptr, nullptr);
        if (bytes > 1) {
            utf8.resize(static_cast<size_t>(bytes));
            WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, &utf8[0], bytes, nullptr, nullptr);
            utf8.resize(static_cast<size_t>(bytes) - 1);
        }
    }
    LocalFree(wide);
    return utf8;
#else
    return argv[index];
#endif
}

bool load(IconLibrary &library, const char *path)
{
    std::string error;
    if (library.load(path, error))
        return true;
    std::printf("%s\n", error.c_str());
    return false;
}

}

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: threadhost threads|reload LIBRARY APPDIR DOWNLOADDIR MODEL [CYCLES]\n");
        return 2;
    }
    const std::string mode = argv[1];
    Host host;
    const std::string appDir = utf8Argument(argv, 3);
    const std::string downloadDir = utf8Argument(argv, 4);
    host.appDir = appDir.c_str();
    host.downloadDir = downloadDir.c_str();
    host.model = argv[5];

    if (mode == "threads") {
        IconLibrary library;
        if (!load(library, argv[2]))
            return 1;
        host.library = &library;
        // Twice, so that the library's application object is made and destroyed again.
        for (int round = 0; round < 2; ++round) {
            startAndEndOnDifferentThreads(host);
            twoInstancesAliveAtOnce(host);
        }
    } else if (mode == "reload" && argc > 6) {
        const int cycles = std::atoi(argv[6]);
        for (int cycle = 0; cycle < cycles; ++cycle) {
            IconLibrary library;
            if (!load(library, argv[2]))
                return 1;
            host.library = &library;
            TalIconLibHandle handle = nullptr;
            onThread([&] { handle = host.start(); });
            host.ask(handle);
            onThread([&] { host.end(handle); });
        }
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    return host.allOwn ? 0 : 1;
}
