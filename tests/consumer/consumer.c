// SPDX-License-Identifier: MIT
/* A host built against the installed library: asks for one model's picture and checks that it is a
 * PNG of its own, not a default picture (a file name that starts with "default_nas"). */
#include "TalServerIconLib.h"

#include <stdio.h>
#include <string.h>

static int isPng(const char *path)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[8];
    FILE *file = fopen(path, "rb");
    size_t read = 0;
    if (!file)
        return 0;
    read = fread(head, 1, sizeof head, file);
    fclose(file);
    return read == sizeof head && memcmp(head, signature, sizeof head) == 0;
}

static int isDefaultPicture(const char *path)
{
    const char *name = path;
    for (const char *c = path; *c; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return strncmp(name, "default_nas", 11) == 0;
}

int main(int argc, char **argv)
{
    char path[4096] = "";
    TalIconLibHandle handle;
    if (argc != 4) {
        fprintf(stderr, "usage: consumer APPDIR DOWNLOADDIR MODEL\n");
        return 2;
    }
    handle = InitialIconLibDll(argv[1], argv[2], 1, "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);
    if (!handle)
        return 1;
    GetImagePath(handle, argv[3], 64, 48, path);
    UninitialIconLibDll(handle);
    printf("%s\n", path);
    if (isDefaultPicture(path) || !isPng(path)) {
        fprintf(stderr, "consumer: no picture of its own for %s\n", argv[3]);
        return 1;
    }
    return 0;
}
