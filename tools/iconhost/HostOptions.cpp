// SPDX-License-Identifier: MIT
#include "HostOptions.h"

#include "Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Turns iconhost's arguments into a filled HostOptions. parse() walks them once and looks each
// option up in two tables, kFlags for switches and kValueOptions for options with a value;
// whatever is not an option becomes a model. Defaults that depend on other options, the library
// path and the size list, are filled in after the walk, so the order of options does not matter to
// them. Parsing stops at the first error and leaves the options set so far in place.
const char kSeparator =
#ifdef _WIN32
        '\\';
#else
        '/';
#endif

// Decimal only, and the whole text must be used: "12x" stops at the x and "" converts nothing, so
// both are refused with value unchanged.
bool parseInt(const char *text, int &value)
{
    char *end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// The extra %c catches trailing text: "64x48" converts two fields and passes, "64x48k" converts
// three and "64" only one. Zero and negative sides are accepted here and are passed on as given.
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

// Both kinds of slash count as a separator on every platform. An empty folder stays empty, because
// adding a separator would turn it into the root folder.
std::string withTrailingSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += kSeparator;
    return folder;
}

// "/opt/app/iconhost" gives "/opt/app/", and a bare "iconhost" gives the current folder as "./"
// (".\" on Windows). The result keeps its separator, as appDir must.
std::string folderOf(const std::string &path)
{
    const std::string::size_type cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") + kSeparator : path.substr(0, cut + 1);
}

// The library in the application folder when it is there, else its bare name, which the system
// looks up the way it finds any library.
std::string defaultLibrary(const std::string &appDir)
{
    // Plain concatenation, which relies on appDir ending in a separator.
    const std::string inAppDir = appDir + ICONHOST_LIBRARY_NAME;
    return Utf8::openFile(inAppDir).good() ? inAppDir : std::string(ICONHOST_LIBRARY_NAME);
}

// Ties a switch to the bool it sets, so a new switch needs only a member and a row in kFlags.
struct Flag
{
    const char *name;
    bool HostOptions::*member;
};

const Flag kFlags[] = {
        {"--help", &HostOptions::help},
        {"-h", &HostOptions::help},
        {"--version", &HostOptions::version},
        {"--null-model", &HostOptions::nullModel},
        {"--null-download", &HostOptions::nullDownload},
        {"--stable", &HostOptions::waitStable},
        {"--report-teardown", &HostOptions::reportTeardown},
        {"--strict", &HostOptions::strict},
        {"--allow-default", &HostOptions::allowDefault},
};

// Sets the option from its value; false, with error, for a wrong value.
using ValueSetter = bool (*)(HostOptions &options, const std::string &text, std::string &error);

// The setters capture nothing, which lets them convert to the plain function pointer kept here.
struct ValueOption
{
    const char *name;
    ValueSetter set;
};

// Returns false so that a setter can report and refuse in one expression, as in "parseInt(...) ||
// fail(...)".
bool fail(std::string &error, const char *message)
{
    error = message;
    return false;
}

// When an option is repeated the last value replaces the earlier one, except for --size, which
// adds to the list.
const ValueOption kValueOptions[] = {
        {"--library",
         [](HostOptions &o, const std::string &text, std::string &) {
             o.library = text;
             return true;
         }},
        {"--app",
         [](HostOptions &o, const std::string &text, std::string &) {
             o.appDir = withTrailingSeparator(text);
             return true;
         }},
        {"--download",
         [](HostOptions &o, const std::string &text, std::string &) {
             o.downloadDir = text;
             return true;
         }},
        {"--style",
         [](HostOptions &o, const std::string &text, std::string &error) {
             if (text != "light" && text != "dark")
                 return fail(error, "style must be light or dark");
             o.style = text == "light" ? 1 : 0;
             return true;
         }},
        {"--feed",
         [](HostOptions &o, const std::string &text, std::string &) {
             o.feedUrl = text;
             return true;
         }},
        {"--host-type",
         [](HostOptions &o, const std::string &text, std::string &error) {
             return parseInt(text.c_str(), o.hostType) || fail(error, "host type must be a number");
         }},
        {"--size",
         [](HostOptions &o, const std::string &text, std::string &error) {
             IconSize size;
             if (!parseSize(text.c_str(), size))
                 return fail(error, "size must be WIDTHxHEIGHT");
             o.sizes.push_back(size);
             return true;
         }},
        {"--threads",
         [](HostOptions &o, const std::string &text, std::string &error) {
             // parseInt() stores the number before the range test, so a refused 0 is left in
             // threads; parse() then returns false and the options must not be used.
             return (parseInt(text.c_str(), o.threads) && o.threads >= 1)
                     || fail(error, "threads must be a positive number");
         }},
        {"--wait-before",
         [](HostOptions &o, const std::string &text, std::string &) {
             o.waitBefore = text;
             return true;
         }},
        {"--wait-after",
         [](HostOptions &o, const std::string &text, std::string &) {
             o.waitAfter = text;
             return true;
         }},
        {"--wait-ms",
         [](HostOptions &o, const std::string &text, std::string &error) {
             return (parseInt(text.c_str(), o.waitMs) && o.waitMs >= 0)
                     || fail(error, "wait-ms must be a number of milliseconds");
         }},
};

const Flag *findFlag(const std::string &name)
{
    for (const Flag &flag : kFlags) {
        if (name == flag.name)
            return &flag;
    }
    return nullptr;
}

const ValueOption *findValueOption(const std::string &name)
{
    for (const ValueOption &option : kValueOptions) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

}

bool HostOptions::parse(const std::vector<std::string> &arguments, std::string &error)
{
    const std::size_t count = arguments.size();
    // Set before the walk so that --app can replace it.
    appDir = folderOf(count > 0 ? arguments[0] : std::string());
    bool optionsEnded = false;
    for (std::size_t i = 1; i < count; ++i) {
        const std::string &arg = arguments[i];
        // An empty argument and a lone "-" are models too, and after "--" so is everything else,
        // even text that looks like an option.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            models.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first "=" splits: "--wait-after=a=b" gives the name "--wait-after" and the
        // value "a=b". Without one, substr() takes the whole argument.
        const std::string::size_type equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (const Flag *flag = findFlag(name)) {
            if (equals != std::string::npos) {
                error = "option " + name + " takes no value";
                return false;
            }
            this->*flag->member = true;
            continue;
        }
        const ValueOption *option = findValueOption(name);
        if (!option) {
            error = "unknown option " + name;
            return false;
        }
        std::string text;
        if (equals != std::string::npos) {
            text = arg.substr(equals + 1);
        } else if (i + 1 < count) {
            // Takes the next argument whatever it looks like, so "--host-type -1" works; advancing
            // i keeps it from being read again as an option or a model.
            text = arguments[++i];
        } else {
            error = "missing value for " + name;
            return false;
        }
        if (!option->set(*this, text, error))
            return false;
    }
    // Tested after the walk, since --null-model, --help or --version may come anywhere on the
    // line.
    if (models.empty() && !nullModel && !help && !version) {
        error = "no model given";
        return false;
    }
    // Has to wait for the final appDir, because --app may follow other options.
    if (library.empty())
        library = defaultLibrary(appDir);
    // Added only when no --size was given, so given sizes replace 64x64 and do not join it.
    // Without an entry here, no request would be made.
    if (sizes.empty())
        sizes.push_back(IconSize());
    return true;
}

const char *HostOptions::usage()
{
    return "usage: iconhost [--app DIR] [--download DIR | --null-download] [--style light|dark] [--feed URL]\n"
           "                [--host-type N] [--size WxH]... [--threads N] [--library PATH]\n"
           "                [--wait-before FILE] [--wait-after FILE] [--stable] [--wait-ms N]\n"
           "                [--report-teardown] [--null-model] [--strict] [--allow-default] [--] MODEL...\n"
           "       iconhost --help | --version\n"
           "Prints one line per answer: the model, a tab, the picture's path. Values may also be given\n"
           "as --option=VALUE; models that start with '-' follow \"--\".\n"
           "--library defaults to the library in the application folder (default: iconhost's folder),\n"
           "else the one the system finds.\n"
           "The application folder must hold deviceicon.db and Qt's SQLite driver (sqldrivers/); without\n"
           "them iconhost says what is missing and exits with 1, unless --allow-default lets it go on,\n"
           "every request then getting the default picture.\n"
           "Exit status: 0 done; 1 the library cannot be loaded or started, or no usable application\n"
           "folder; 2 a wrong command line;\n"
           "3 with --strict, some request got the default picture or no answer.\n"
           "--wait-before/--wait-after wait (at most --wait-ms, default 10000) until FILE exists, before the\n"
           "requests or before teardown; with --stable, --wait-after also waits until it has stopped growing.\n"
           "A \"*\" in FILE's name matches any characters.\n";
}
