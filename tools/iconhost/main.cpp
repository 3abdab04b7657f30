// iconhost: drives the icon library exactly as a desktop host does, without Qt.
#include "HostOptions.h"
#include "IconLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kPathBufferSize = 4096;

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
        m_condition.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

std::vector<Answer> askAll(const IconLibrary &library, TalIconLibHandle handle, const HostOptions &options)
{
    std::vector<Answer> answers;
    std::vector<char> buffer(kPathBufferSize);
    for (const IconSize &size : options.sizes) {
        for (const std::string &model : options.models) {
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

std::vector<Answer> askFromThreads(const IconLibrary &library, TalIconLibHandle handle,
                                   const HostOptions &options)
{
    StartGate gate;
    std::vector<std::vector<Answer>> perThread(static_cast<std::size_t>(options.threads));
    std::vector<std::thread> threads;
    for (auto &answers : perThread) {
        threads.emplace_back([&, target = &answers] {
            gate.wait();
            *target = askAll(library, handle, options);
        });
    }
    gate.open();
    std::vector<Answer> all;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        threads[i].join();
        all.insert(all.end(), perThread[i].begin(), perThread[i].end());
    }
    return all;
}

void waitForFile(const std::string &path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::ifstream(path).good() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}

int main(int argc, char **argv)
{
    HostOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "iconhost: %s\n%s", error.c_str(), HostOptions::usage());
        return 2;
    }
    IconLibrary library;
    if (!library.load(options.library, error)) {
        std::fprintf(stderr, "iconhost: %s\n", error.c_str());
        return 1;
    }
    if (library.simpleTest() != 1) {
        std::fprintf(stderr, "iconhost: SimpleTest did not answer 1\n");
        return 1;
    }
    TalIconLibHandle handle = library.initial(options.appDir.c_str(), options.downloadDir.c_str(),
                                              options.style, options.feedUrl.c_str(), options.hostType);
    const std::vector<Answer> answers = options.threads == 1 ? askAll(library, handle, options)
                                                             : askFromThreads(library, handle, options);
    for (const Answer &answer : answers)
        std::printf("%s\t%s\n", answer.model.c_str(), answer.path.c_str());
    std::fflush(stdout);
    if (!options.waitFor.empty())
        waitForFile(options.waitFor, options.waitMs);
    library.uninitial(handle);
    return 0;
}
