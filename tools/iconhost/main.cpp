// SPDX-License-Identifier: MIT
// iconhost: drives the icon library exactly as a desktop host does, without Qt.
#include "AppFolderCheck.h"
#include "CacheNames.h"
#include "HostOptions.h"
#include "IconLibrary.h"
#include "ProcessExit.h"
#include "Utf8.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Loads the icon library, asks it for pictures and prints each answer. run() checks the
// application folder, loads the library, starts an instance, asks from one thread or several,
// prints, and tears the instance down, with optional waits for a file before the requests and
// before teardown. All request threads share one library and one handle, but each collects its
// answers in a list of its own. The handle has to be released while the IconLibrary object still
// exists.
constexpr std::size_t kPathBufferSize = 4096;
constexpr int kExitLibraryFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDefaultPicture = 3;
constexpr const char *kDefaultPictureStem = CacheNames::kDefaultPictureStem;

struct Answer
{
    std::string model;
    std::string path;
};

// Lets all request threads start asking at the same moment.
class StartGate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wake-ups and also a thread that arrives after open(),
        // which passes without waiting.
        m_condition.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Changed under the mutex so that the change cannot fall between a waiter's test and
            // its sleep, which would leave that thread waiting for ever.
            m_open = true;
        }
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Goes size by size, with the null model last in each: two sizes, three models and --null-model
// give 2 x (3 + 1) = 8 answers.
std::vector<Answer> askAll(const IconLibrary &library, TalIconLibHandle handle, const HostOptions &options)
{
    std::vector<Answer> answers;
    std::vector<char> buffer(kPathBufferSize);
    for (const IconSize &size : options.sizes) {
        for (const std::string &model : options.models) {
            // Cleared before each call, so a call that writes nothing gives an empty path and not
            // the previous answer's.
            buffer[0] = '\0';
            library.getImagePath(handle, model.c_str(), size.width, size.height, buffer.data());
            answers.push_back({model, buffer.data()});
        }
        if (options.nullModel) {
            buffer[0] = '\0';
            library.getImagePath(handle, nullptr, size.width, size.height, buffer.data());
            answers.push_back({"(null)", buffer.data()});
        }
    }
    return answers;
}

std::vector<Answer> askFromThreads(const IconLibrary &library, TalIconLibHandle handle, const HostOptions &options)
{
    StartGate gate;
    // Gets its full size before any thread starts, so the pointers to its elements stay valid, and
    // each thread writes only to its own element without a lock.
    std::vector<std::vector<Answer>> perThread(static_cast<std::size_t>(options.threads));
    std::vector<std::thread> threads;
    for (auto &answers : perThread) {
        // The pointer is copied into the lambda, because the loop variable is gone by the time the
        // thread gets past the gate.
        threads.emplace_back([&, target = &answers] {
            gate.wait();
            *target = askAll(library, handle, options);
        });
    }
    // Must come before the joins, as no thread can finish while the gate is shut.
    gate.open();
    std::vector<Answer> all;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        // A thread's list is read only after its join. The answers therefore come out grouped by
        // thread in order of creation, whichever thread finished first.
        threads[i].join();
        all.insert(all.end(), perThread[i].begin(), perThread[i].end());
    }
    return all;
}

// A "*" in the file name (not in the folders) matches any run of characters: the first matching file
// of the folder counts, for files named at run time such as the library's staged download.
std::string resolvePattern(const std::string &path)
{
    const std::filesystem::path pattern = std::filesystem::u8path(path);
    const std::string name = pattern.filename().u8string();
    const std::string::size_type star = name.find('*');
    // A path without a star is returned as it is, whether or not the file exists.
    if (star == std::string::npos)
        return path;
    const std::string head = name.substr(0, star);
    const std::string tail = name.substr(star + 1);
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(pattern.parent_path(), error)) {
        const std::string candidate = entry.path().filename().u8string();
        // The length test keeps head and tail from overlapping: "ab*ba" must not match "aba". Only
        // the first star is a wildcard; a later one is part of tail and is matched literally.
        if (candidate.size() >= head.size() + tail.size() && candidate.compare(0, head.size(), head) == 0
            && candidate.compare(candidate.size() - tail.size(), tail.size(), tail) == 0)
            return entry.path().u8string();
    }
    return std::string();
}

long long fileSize(const std::string &path)
{
    // Opened at the end, so tellg() gives the size.
    std::ifstream file = Utf8::openFile(resolvePattern(path), std::ios::binary | std::ios::ate);
    // -1 means the file cannot be opened, while 0 is a file that exists but is still empty;
    // waitForFile() relies on the difference.
    return file.good() ? static_cast<long long>(file.tellg()) : -1;
}

// Polls until the file exists (and, when stable is set, has kept one non-zero size for a few
// polls), or the time is up.
void waitForFile(const std::string &path, bool stable, int timeoutMs)
{
    if (path.empty())
        return;
    // The steady clock keeps the limit right when the system time is changed. Running out of time
    // is not reported: the caller just goes on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    long long lastSize = -1;
    int unchanged = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const long long size = fileSize(path);
        // Polls that read 500, 500, 500, 500 count 0, 1, 2, 3, so a stable file is accepted at the
        // fourth, about 150 ms after the first. Any change of size starts the count again.
        unchanged = size > 0 && size == lastSize ? unchanged + 1 : 0;
        lastSize = size;
        if (size >= 0 && (!stable || unchanged >= 3))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// An answer a strict run counts as a failure: no path, or a default picture ("default_nas_WxH.png").
bool isFallback(const Answer &answer)
{
    const std::string::size_type cut = answer.path.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? answer.path : answer.path.substr(cut + 1);
    // rfind() from position 0 tests for a prefix only, so the stem further inside a name does not
    // count.
    return answer.path.empty() || name.rfind(kDefaultPictureStem, 0) == 0;
}

// Everything iconhost does; its exit code.
int run(int argc, char **argv)
{
    HostOptions options;
    std::string error;
    if (!options.parse(Utf8::arguments(argc, argv), error)) {
        std::fprintf(stderr, "iconhost: %s\nTry 'iconhost --help' for more information.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::printf("%s", HostOptions::usage());
        return 0;
    }
    if (options.version) {
        std::printf("iconhost %s\n", ICONHOST_VERSION);
        return 0;
    }
    const std::string appProblem = AppFolderCheck::problem(options.appDir);
    if (!appProblem.empty() && !options.allowDefault) {
        std::fprintf(stderr, "iconhost: %s; give --app DIR, or --allow-default for default pictures only\n",
                     appProblem.c_str());
        return kExitLibraryFailed;
    }
    IconLibrary library;
    if (!library.load(options.library, error)) {
        std::fprintf(stderr, "iconhost: %s\n", error.c_str());
        return kExitLibraryFailed;
    }
    if (library.simpleTest() != 1) {
        std::fprintf(stderr, "iconhost: SimpleTest did not answer 1\n");
        return kExitLibraryFailed;
    }
    TalIconLibHandle handle =
            library.initial(options.appDir.c_str(), options.nullDownload ? nullptr : options.downloadDir.c_str(),
                            options.style, options.feedUrl.c_str(), options.hostType);
    if (!handle) {
        std::fprintf(stderr, "iconhost: InitialIconLibDll gave no instance\n");
        return kExitLibraryFailed;
    }
    // A file awaited before the requests counts once it is there: a download under way, say.
    waitForFile(options.waitBefore, false, options.waitMs);
    const std::vector<Answer> answers =
            options.threads == 1 ? askAll(library, handle, options) : askFromThreads(library, handle, options);
    int fallbacks = 0;
    for (const Answer &answer : answers) {
        std::printf("%s\t%s\n", answer.model.c_str(), answer.path.c_str());
        fallbacks += isFallback(answer) ? 1 : 0;
    }
    // Lets a program reading through a pipe have the answers before the wait below, which may last
    // the full --wait-ms.
    std::fflush(stdout);
    waitForFile(options.waitAfter, options.waitStable, options.waitMs);
    const auto teardownStart = std::chrono::steady_clock::now();
    library.uninitial(handle);
    if (options.reportTeardown) {
        const auto elapsed = std::chrono::steady_clock::now() - teardownStart;
        std::fprintf(stderr, "teardown-ms: %lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
    }
    // Judged only after teardown, so a strict failure still releases the instance.
    if (options.strict && fallbacks > 0) {
        std::fprintf(stderr, "iconhost: %d of %lld requests got the default picture or no answer\n", fallbacks,
                     static_cast<long long>(answers.size()));
        return kExitDefaultPicture;
    }
    return 0;
}

}

int main(int argc, char **argv)
{
    // run() has returned and its locals are destroyed before finish() may end the process on the
    // spot.
    return ProcessExit::finish(run(argc, argv));
}
