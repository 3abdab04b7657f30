#include "HostOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>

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

// The library in the application folder when it is there, else its bare name, which the system
// looks up the way it finds any library.
std::string defaultLibrary(const std::string &appDir)
{
    const std::string inAppDir = appDir + ICONHOST_LIBRARY_NAME;
    return std::ifstream(inAppDir).good() ? inAppDir : std::string(ICONHOST_LIBRARY_NAME);
}

bool isOneOf(const std::string &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

bool isFlag(const std::string &name)
{
    return isOneOf(name, {"--help", "-h", "--version", "--null-model", "--stable", "--report-teardown", "--strict"});
}

bool takesValue(const std::string &name)
{
    return isOneOf(name, {"--library", "--app", "--download", "--style", "--feed", "--host-type", "--size",
                          "--threads", "--wait-before", "--wait-after", "--wait-ms"});
}

}

bool HostOptions::setFlag(const std::string &name)
{
    if (name == "--help" || name == "-h")
        help = true;
    else if (name == "--version")
        version = true;
    else if (name == "--null-model")
        nullModel = true;
    else if (name == "--stable")
        waitStable = true;
    else if (name == "--report-teardown")
        reportTeardown = true;
    else if (name == "--strict")
        strict = true;
    else
        return false;
    return true;
}

bool HostOptions::setValue(const std::string &name, const std::string &text, std::string &error)
{
    if (name == "--library") {
        library = text;
    } else if (name == "--app") {
        appDir = withTrailingSeparator(text);
    } else if (name == "--download") {
        downloadDir = text;
    } else if (name == "--style") {
        if (text != "light" && text != "dark") {
            error = "style must be light or dark";
            return false;
        }
        style = text == "light" ? 1 : 0;
    } else if (name == "--feed") {
        feedUrl = text;
    } else if (name == "--host-type") {
        if (!parseInt(text.c_str(), hostType)) {
            error = "host type must be a number";
            return false;
        }
    } else if (name == "--size") {
        IconSize size;
        if (!parseSize(text.c_str(), size)) {
            error = "size must be WIDTHxHEIGHT";
            return false;
        }
        sizes.push_back(size);
    } else if (name == "--threads") {
        if (!parseInt(text.c_str(), threads) || threads < 1) {
            error = "threads must be a positive number";
            return false;
        }
    } else if (name == "--wait-before") {
        waitBefore = text;
    } else if (name == "--wait-after") {
        waitAfter = text;
    } else if (name == "--wait-ms") {
        if (!parseInt(text.c_str(), waitMs) || waitMs < 0) {
            error = "wait-ms must be a number of milliseconds";
            return false;
        }
    }
    return true;
}

bool HostOptions::parse(int argc, char **argv, std::string &error)
{
    appDir = folderOf(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            models.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::string::size_type equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (!isFlag(name) && !takesValue(name)) {
            error = "unknown option " + name;
            return false;
        }
        if (isFlag(name)) {
            if (equals != std::string::npos) {
                error = "option " + name + " takes no value";
                return false;
            }
            setFlag(name);
            continue;
        }
        std::string text;
        if (equals != std::string::npos) {
            text = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            text = argv[++i];
        } else {
            error = "missing value for " + name;
            return false;
        }
        if (!setValue(name, text, error))
            return false;
    }
    if (library.empty())
        library = defaultLibrary(appDir);
    if (sizes.empty())
        sizes.push_back(IconSize());
    return true;
}

const char *HostOptions::usage()
{
    return "usage: iconhost [--app DIR] [--download DIR] [--style light|dark] [--feed URL]\n"
           "                [--host-type N] [--size WxH]... [--threads N] [--library PATH]\n"
           "                [--wait-before FILE] [--wait-after FILE] [--stable] [--wait-ms N]\n"
           "                [--report-teardown] [--null-model] [--strict] [--] MODEL...\n"
           "       iconhost --help | --version\n"
           "Prints one line per answer: the model, a tab, the picture's path. Values may also be given\n"
           "as --option=VALUE; models that start with '-' follow \"--\".\n"
           "--library defaults to the library in the application folder (default: iconhost's folder),\n"
           "else the one the system finds.\n"
           "Exit status: 0 done; 1 the library cannot be loaded or started; 2 a wrong command line;\n"
           "3 with --strict, some request got the default picture or no answer.\n"
           "--wait-before/--wait-after wait (at most --wait-ms, default 10000) until FILE exists, and with\n"
           "--stable until it has also stopped growing, before the requests or before teardown.\n";
}
