// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

struct IconSize
{
    int width = 64;
    int height = 64;
};

// Command line of iconhost.
struct HostOptions
{
    std::string library;  // path of the shared library; default: see usage()
    std::string appDir;   // with a trailing separator
    std::string downloadDir;
    bool nullDownload = false;  // pass a null download folder instead of downloadDir
    int style = 1;              // 1 light, 0 dark
    std::string feedUrl;
    int hostType = 0;
    std::vector<IconSize> sizes;
    int threads = 1;
    std::string waitBefore;   // before the requests, wait until this file exists (bounded by waitMs)
    std::string waitAfter;    // the same before teardown
    bool waitStable = false;  // the awaited file must also have stopped growing
    int waitMs = 10000;
    bool reportTeardown = false;  // print the time UninitialIconLibDll took to stderr
    std::vector<std::string> models;
    bool nullModel = false;     // also ask with a null model pointer
    bool strict = false;        // exit with a failure when any answer is the default picture or empty
    bool allowDefault = false;  // go on without a usable application folder (default pictures only)
    bool help = false;
    bool version = false;

    // Parses the program's arguments (UTF-8, the program's name first); on failure returns false and
    // sets error. A command line that asks for no model (and neither --help nor --version) fails.
    bool parse(const std::vector<std::string> &arguments, std::string &error);
    static const char *usage();
};
