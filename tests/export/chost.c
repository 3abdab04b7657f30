// SPDX-License-Identifier: MIT
/* A host written in C: the public header compiles as C and the library links directly. Two
 * instances one after the other, as a host that restarts its icon service does. */
#include "TalServerIconLib.h"

#include <stdio.h>
#include <string.h>

static int runInstance(const char *appDir, const char *downloadDir, int style)
{
    char path[4096];
    TalIconLibHandle handle =
            InitialIconLibDll(appDir, downloadDir, style, "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);
    if (!handle)
        return 1;
    path[0] = '\0';
    GetImagePath(handle, NULL, 32, 32, path);
    if (strlen(path) == 0)
        return 1;
    printf("%s\n", path);
    path[0] = '\0';
    GetImagePath(handle, "ZN-100", 32 + style, 32, path);
    if (strlen(path) == 0)
        return 1;
    printf("%s\n", path);
    UninitialIconLibDll(handle);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: chost APPDIR DOWNLOADDIR\n");
        return 2;
    }
    if (SimpleTest() != 1)
        return 1;
    if (runInstance(argv[1], argv[2], 1) != 0 || runInstance(argv[1], argv[2], 0) != 0)
        return 1;
    UninitialIconLibDll(NULL);
    return SimpleTest() == 1 ? 0 : 1;
}
