/* A host written in C: the public header compiles as C and the library links directly. */
#include "TalServerIconLib.h"

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    char path[4096];
    TalIconLibHandle handle;
    if (argc < 3) {
        fprintf(stderr, "usage: chost APPDIR DOWNLOADDIR\n");
        return 2;
    }
    if (SimpleTest() != 1)
        return 1;
    handle = InitialIconLibDll(argv[1], argv[2], 1, "http://127.0.0.1:9/SoftwareReleaseS.xml", 0);
    if (!handle)
        return 1;
    path[0] = '\0';
    GetImagePath(handle, NULL, 32, 32, path);
    if (strlen(path) == 0)
        return 1;
    printf("%s\n", path);
    GetImagePath(handle, "AB-12", 32, 32, path);
    printf("%s\n", path);
    UninitialIconLibDll(handle);
    UninitialIconLibDll(NULL);
    return SimpleTest() == 1 ? 0 : 1;
}
