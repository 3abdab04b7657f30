# SPDX-License-Identifier: MIT
# Windows builds: the application folder gets what a deployed host ships beside the library (the Qt
# DLLs, the compiler's runtime DLLs and Qt's plug-ins in their sub-folders). When cross-compiling,
# the Windows programs the build and the tests run go through Wine with a wrapper that finds the
# DLLs and keeps Wine's files in the build tree.
find_package(Qt5 REQUIRED COMPONENTS Widgets)

set(ICONLIB_QT_DLLS Core Gui Network Sql Svg Xml Widgets)
set(runtime_files "")
foreach(module IN LISTS ICONLIB_QT_DLLS)
    list(APPEND runtime_files "$<TARGET_FILE:Qt5::${module}>")
endforeach()

# The compiler's runtime DLLs (mingw only; an MSVC kit's runtime is installed system-wide).
set(ICONLIB_COMPILER_RUNTIME_DIRS "")
if(MINGW)
    foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
        execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
                        OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${dll_path}" AND EXISTS "${dll_path}")
            get_filename_component(dll_path "${dll_path}" REALPATH)
            list(APPEND runtime_files "${dll_path}")
            get_filename_component(dll_dir "${dll_path}" DIRECTORY)
            list(APPEND ICONLIB_COMPILER_RUNTIME_DIRS "${dll_dir}")
        elseif(dll STREQUAL "libstdc++-6.dll" OR dll STREQUAL "libwinpthread-1.dll")
            message(FATAL_ERROR "${dll} of ${CMAKE_CXX_COMPILER} not found")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES ICONLIB_COMPILER_RUNTIME_DIRS)
endif()

# Plug-ins by sub-folder: a headless platform for programs that need a QGuiApplication, the image
# formats that embedded pictures in icons may use. The SQLite driver is copied with the library.
set(plugin_entries platforms:QOffscreenIntegrationPlugin platforms:QMinimalIntegrationPlugin)
foreach(plugin IN LISTS TALSERVERICONLIB_IMAGE_FORMAT_PLUGINS)
    list(APPEND plugin_entries imageformats:${plugin})
endforeach()
set(plugin_copies "")
foreach(entry IN LISTS plugin_entries)
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 folder)
    list(GET entry 1 plugin)
    if(TARGET Qt5::${plugin})
        list(APPEND plugin_copies
             COMMAND ${CMAKE_COMMAND} -E make_directory "${ICONLIB_APP_DIR}/${folder}"
             COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:Qt5::${plugin}>" "${ICONLIB_APP_DIR}/${folder}/")
        install(FILES "$<TARGET_FILE:Qt5::${plugin}>" DESTINATION "${CMAKE_INSTALL_BINDIR}/${folder}" COMPONENT Runtime)
    endif()
endforeach()

# Installed, every program in bin/ starts as it is: the library, iconhost and icondb find the Qt and
# compiler DLLs beside them, and Qt looks for its plug-ins in the program's folder.
install(FILES ${runtime_files} DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime)
talservericonlib_sqlite_driver(installed_sqlite_driver)
install(FILES "${installed_sqlite_driver}" DESTINATION "${CMAKE_INSTALL_BINDIR}/sqldrivers" COMPONENT Runtime)

add_custom_target(windows-app-folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ICONLIB_APP_DIR}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${runtime_files} "${ICONLIB_APP_DIR}/"
    ${plugin_copies}
    COMMENT "Copying the Qt and runtime DLLs into the application folder"
    VERBATIM
)

if(CMAKE_CROSSCOMPILING AND ICONLIB_WINE)
    # Programs outside the application folder (tests, icondb.exe) find the DLLs through WINEPATH:
    # the Qt kit's own bin folder, so Qt also finds its plug-ins beside it, the runtime folders, and
    # the application folder for programs linked against the library.
    get_target_property(qtcore_dll Qt5::Core IMPORTED_LOCATION_RELEASE)
    if(NOT qtcore_dll)
        get_target_property(qtcore_dll Qt5::Core LOCATION)
    endif()
    get_filename_component(qt_bin_dir "${qtcore_dll}" DIRECTORY)
    set(wine_path "")
    foreach(dir "${qt_bin_dir}" ${ICONLIB_COMPILER_RUNTIME_DIRS} "${ICONLIB_APP_DIR}")
        string(REPLACE "/" "\\" dir "Z:${dir}")
        list(APPEND wine_path "${dir}")
    endforeach()
    set(ICONLIB_WINEPATH "${wine_path}")
    set(ICONLIB_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix of the programs the build runs")
    set(ICONLIB_WINE_OUTPUT_DIR "${CMAKE_BINARY_DIR}/wine-output")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/windows/wine-run.sh.in" "${CMAKE_BINARY_DIR}/wine-run" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run")
endif()
