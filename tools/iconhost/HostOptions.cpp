#include "HostOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kSeparator =
#ifdef _WIN32
        '\\';
#else
        '/';
#endif

bool parseInt(const char *text, int &value)
{
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parseSize(const char *text, IconSize &size)
{
    int width = 0;
    int height = 0;
    char tail = 0;
    if (std::sscanf(text, "%dx%d%c", &width, &height, &tail) != 2)
        return false;
    size = {width, height};
    return true;
}

std::string withTrailingSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += kSeparator;
    return folder;
}

std::string folderOf(const char *program)
{
    const std::string path = program;
    const std::string::size_type cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") + kSeparator : path.substr(0, cut + 1);
}

std::string defaultLibrary(const std::string &appDir)
{
#ifdef _WIN32
    return appDir + "TalServerIconLibDll.dll";
#else
    return appDir + "libTalServerIconLibDll.so";
#endif
}

}

bool HostOptions::parse(int argc, char **argv, std::string &error)
{
    appDir = folderOf(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&]() { return argv[++i]; };
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--null-model") {
            nullModel = true;
        } else if (arg == "--null-download") {
            nullDownload = true;
        } else if (arg == "--stable") {
            waitStable = true;
        } else if (arg == "--report-teardown") {
            reportTeardown = true;
        } else if (arg.rfind("--", 0) != 0) {
            models.push_back(arg);
        } else if (!hasValue) {
            error = "missing value for " + arg;
            return false;
        } else if (arg == "--library") {
            library = value();
        } else if (arg == "--app") {
            appDir = withTrailingSeparator(value());
        } else if (arg == "--download") {
            downloadDir = value();
        } else if (arg == "--style") {
            const std::string name = value();
            if (name != "light" && name != "dark") {
                error = "style must be light or dark";
                return false;
            }
            style = name == "light" ? 1 : 0;
        } else if (arg == "--feed") {
            feedUrl = value();
        } else if (arg == "--host-type") {
            if (!parseInt(value(), hostType)) {
                error = "host type must be a number";
                return false;
            }
        } else if (arg == "--size") {
            IconSize size;
            if (!parseSize(value(), size)) {
                error = "size must be WIDTHxHEIGHT";
                return false;
            }
            sizes.push_back(size);
        } else if (arg == "--threads") {
            if (!parseInt(value(), threads) || threads < 1) {
                error = "threads must be a positive number";
                return false;
            }
        } else if (arg == "--wait-before") {
            waitBefore = value();
        } else if (arg == "--wait-after") {
            waitAfter = value();
        } else if (arg == "--wait-ms") {
            if (!parseInt(value(), waitMs) || waitMs < 0) {
                error = "wait-ms must be a number of milliseconds";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (library.empty())
        library = defaultLibrary(appDir);
    if (sizes.empty())
        sizes.push_back(IconSize());
    return true;
}

const char *HostOptions::usage()
{
    return "usage: iconhost [--app DIR] [--download DIR | --null-download] [--style light|dark] [--feed URL]\n"
           "                [--host-type N] [--size WxH]... [--threads N] [--library PATH]\n"
           "                [--wait-before FILE] [--wait-after FILE] [--stable] [--wait-ms N]\n"
           "                [--report-teardown] [--null-model] MODEL...\n"
           "Prints one line per answer: the model, a tab, the picture's path.\n"
           "--wait-before/--wait-after wait (at most --wait-ms, default 10000) until FILE exists, and with\n"
           "--stable until it has also stopped growing, before the requests or before teardown.\n";
}
