// SPDX-License-Identifier: MIT
/*
 * Device icon library: pictures of network-storage device models for desktop hosts.
 *
 * A host creates one instance with InitialIconLibDll, asks GetImagePath for the PNG that shows a
 * model at a pixel size (any number of threads may ask at once), and ends with UninitialIconLibDll.
 * The library renders each picture once into a per-user cache folder and answers later requests
 * for the same model and size, in the same style from the same database, from that folder. In the
 * background it checks a release feed (again once a day while an instance lives) and downloads and
 * installs a newer icon database; every instance takes it into use at its next request for a model
 * it has no picture of, and the next instance opens it.
 *
 * Hosts with a Qt application object must create it before the first InitialIconLibDll and destroy
 * it only after the last UninitialIconLibDll; the library then uses it and never creates, replaces or
 * destroys an application object of its own.
 *
 * Threads: every function may be called on any thread. An instance may be created on one thread and
 * destroyed on another, also after the creating thread has ended, and several instances may be
 * alive at once. An instance must not be destroyed while a GetImagePath call on it runs, and its
 * handle must not be used afterwards.
 */
#ifndef TALSERVERICONLIB_H
#define TALSERVERICONLIB_H

#if defined(_WIN32)
#  if defined(TALSERVERICONLIB_BUILD)
#    define TALSERVERICONLIB_API __declspec(dllexport)
#  else
#    define TALSERVERICONLIB_API __declspec(dllimport)
#  endif
#else
#  define TALSERVERICONLIB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle of one library instance. */
typedef struct TalIconLibInstance *TalIconLibHandle;

/*
 * Creates the library instance and returns its handle. The result is NULL only when the instance
 * could not be made at all (the library ran out of memory); a warning says so. No exception ever
 * leaves this or any other function of the library: a failure inside GetImagePath answers the default
 * picture, one inside UninitialIconLibDll is warned about.
 *   appDir          the host's application folder, an absolute path with a trailing separator;
 *                   holds the shipped deviceicon.db and Qt's plug-ins (sqldrivers/ beside the
 *                   library). appDir, appDir"plugins" and appDir"sqldrivers" are put first in the
 *                   plug-in search path of the whole process; a Qt host's own plug-in folders stay
 *                   after them. A null, empty or relative appDir, or one that is not an existing
 *                   folder, adds no plug-in folder and no shipped database is read (with a warning).
 *   downloadDir     folder of the downloaded deviceicon_dl.db and its staging folder tmp/.
 *   iconStyle       0 = dark (black pictures), 1 = light (white pictures).
 *   updateUrl       address of the release feed; null or "" selects the built-in update host.
 *   updateHostType  1 = alternative built-in update host, any other value = primary host.
 * Strings are UTF-8 and NUL-terminated; null pointers count as empty strings.
 */
TALSERVERICONLIB_API TalIconLibHandle InitialIconLibDll(const char *appDir, const char *downloadDir, int iconStyle,
                                                        const char *updateUrl, int updateHostType);

/*
 * Writes into pathOut the path (UTF-8, NUL-terminated) of a PNG that shows model at width x height
 * pixels, drawn in the instance's style from the database it has in use: the model's own picture
 * "MODEL_WIDTHxHEIGHT.png", or the default picture of that size "default_nas_WIDTHxHEIGHT.png" when
 * the model has no icon of its own or drawing failed (a host tells a default answer by a file name
 * that starts with "default_nas"). Pictures lie in a folder of the per-user cache folder for the
 * style and the database, so a picture of another style or database is never the answer.
 *   handle   from InitialIconLibDll; with a null handle nothing is written.
 *   model    the device model name, UTF-8, any letter case. A null, empty or white-space-only
 *            model names no model: the answer is always the default picture of that size, and such
 *            a request never starts a database download (no database can know it).
 *   pathOut  the host's buffer; a null pointer is allowed, and then no answer is written (the
 *            picture is still drawn). The library cannot know its size: it must hold the cache
 *            folder path, the picture folder's name with its separator (at most 23 bytes), one
 *            file name (at most 255 file-system characters, up to 765 bytes in UTF-8) and the
 *            terminating zero; 4096 bytes is enough for any usual data folder.
 * A request that starts a database download itself (the first request that falls back to the
 * default picture after the release feed announced a database newer than the one in use, while no
 * other download runs) waits for it at most 30 seconds and then answers with the default picture;
 * other cache misses wait meanwhile, cache hits never do. The wait runs a local Qt event loop on
 * the calling thread; a call that re-enters GetImagePath on that thread from an event handler gets
 * the default picture at once.
 */
TALSERVERICONLIB_API void GetImagePath(TalIconLibHandle handle, const char *model, int width, int height,
                                       char *pathOut);

/* Destroys the instance; a database download still running is abandoned (a finished one was
 * installed as it ended). A null handle does nothing. The handle must not be used afterwards. */
TALSERVERICONLIB_API void UninitialIconLibDll(TalIconLibHandle handle);

/* Returns 1; lets a host check that the library is loaded and callable. */
TALSERVERICONLIB_API int SimpleTest(void);

/* Function types for hosts that load the library at run time. */
typedef TalIconLibHandle (*InitialIconLibDllFn)(const char *, const char *, int, const char *, int);
typedef void (*GetImagePathFn)(TalIconLibHandle, const char *, int, int, char *);
typedef void (*UninitialIconLibDllFn)(TalIconLibHandle);
typedef int (*SimpleTestFn)(void);

#ifdef __cplusplus
}
#endif

#endif
