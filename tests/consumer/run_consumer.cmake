# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix, builds a host against it (MODE find_package: a CMake
# project with find_package and talservericonlib_deploy; MODE pkg-config: the compiler with
# pkg-config's flags), lays out its application folder and asks it for a picture. MODE find_package
# also installs each install component into a prefix of its own and checks what it holds.
# Variables: MODE, BUILD_DIR, WORK_DIR, SOURCE_DIR, LIBDIR,
# GENERATOR, C_COMPILER, PKG_CONFIG, MODEL, VERSION_MAJOR; for the Windows cross-build also
# TOOLCHAIN_FILE, QT_PREFIX and WINE: the host is cross-built and every program runs under Wine in a
# fresh prefix of the test's own, without WINEPATH, so that each finds what it needs where it was
# installed or deployed, as on a Windows machine without Qt.

# Fails unless status is 0.
function(check what status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${what}")
    endif()
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    string(REPLACE ";" " " command "${ARGN}")
    check("${command}" "${status}")
endfunction()

# A path as the host's programs take it: under Wine the drive Z: is the root folder.
function(host_path out_var path)
    if(WINE)
        string(REPLACE "/" "\\" path "Z:${path}")
    endif()
    set(${out_var} "${path}" PARENT_SCOPE)
endfunction()

# Fails unless every file exists.
function(require_files)
    foreach(file ${ARGN})
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "${file} is missing")
        endif()
    endforeach()
endfunction()

# What each component holds: Runtime what a deployed host needs, Tools the programs.
function(check_component component present absent)
    set(component_prefix "${WORK_DIR}/component-${component}")
    run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${component_prefix}" --component ${component})
    foreach(file ${present})
        if(NOT EXISTS "${component_prefix}/${file}")
            message(FATAL_ERROR "component ${component} lacks ${file}")
        endif()
    endforeach()
    foreach(file ${absent})
        if(EXISTS "${component_prefix}/${file}")
            message(FATAL_ERROR "component ${component} holds ${file}")
        endif()
    endforeach()
endfunction()

# The folder belongs to this test alone; a run starts from nothing.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/download" "${WORK_DIR}/data")
set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

set(host_runner "")
set(exe "")
set(cross_arguments "")
if(WINE)
    set(exe ".exe")
    set(host_runner "${WINE}")
    set(cross_arguments "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}" "-DQt5_DIR=${QT_PREFIX}/lib/cmake/Qt5")
    set(ENV{WINEPREFIX} "${WORK_DIR}/wine")
    set(ENV{WINEARCH} win32)
    set(ENV{WINEDEBUG} -all)
    # The prefix's user folders link to the home folder: the test's own.
    set(ENV{HOME} "${WORK_DIR}/home")
    file(MAKE_DIRECTORY "$ENV{HOME}")
    unset(ENV{WINEPATH})
    run("${WINE}" wineboot -i)
    # Installed, every program starts from bin/ as it is.
    require_files("${prefix}/bin/Qt5Core.dll" "${prefix}/bin/libstdc++-6.dll" "${prefix}/bin/sqldrivers/qsqlite.dll"
                  "${prefix}/bin/imageformats/qjpeg.dll" "${prefix}/bin/imageformats/qgif.dll")
endif()

if(MODE STREQUAL "find_package")
    if(WINE)
        set(library "bin/TalServerIconLibDll.dll")
    else()
        set(library "${LIBDIR}/libTalServerIconLibDll.so.${VERSION_MAJOR}")
    endif()
    check_component(Runtime "${library}" "bin/icondb${exe};bin/iconhost${exe}")
    check_component(Tools "bin/icondb${exe};bin/iconhost${exe}" "${library}")
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/findpackage" -B "${WORK_DIR}/build" -G "${GENERATOR}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}" ${cross_arguments})
    run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
    run("${CMAKE_COMMAND}" --install "${WORK_DIR}/build" --prefix "${WORK_DIR}/host")
    set(app "${WORK_DIR}/host/app")
    if(WINE)
        require_files("${app}/TalServerIconLibDll.dll" "${app}/Qt5Core.dll" "${app}/sqldrivers/qsqlite.dll"
                      "${app}/imageformats/qjpeg.dll" "${app}/imageformats/qgif.dll")
    else()
        # The deployed library carries the soname of the project's major version.
        require_files("${app}/libTalServerIconLibDll.so.${VERSION_MAJOR}" "${app}/sqldrivers")
    endif()
elseif(MODE STREQUAL "pkg-config")
    set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
    execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs talservericonlib
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    foreach(variable libdir sqldriver sampledatabase)
        execute_process(COMMAND "${PKG_CONFIG}" --variable=${variable} talservericonlib
                        OUTPUT_VARIABLE ${variable} OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT EXISTS "${${variable}}")
            message(FATAL_ERROR "pkg-config's ${variable} names no file: '${${variable}}'")
        endif()
    endforeach()
    if(NOT status EQUAL 0 OR NOT flags MATCHES "-lTalServerIconLibDll")
        message(FATAL_ERROR "pkg-config does not know talservericonlib: ${flags}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(app "${WORK_DIR}/app")
    file(MAKE_DIRECTORY "${app}")
    if(WINE)
        # Windows has no run-time search path: the host ships the installed DLLs beside itself.
        run("${C_COMPILER}" "${SOURCE_DIR}/consumer.c" -o "${app}/consumer.exe" ${flags})
        file(GLOB installed_dlls "${prefix}/bin/*.dll")
        file(COPY ${installed_dlls} "${prefix}/bin/sqldrivers" DESTINATION "${app}")
    else()
        run("${C_COMPILER}" "${SOURCE_DIR}/consumer.c" -o "${app}/consumer" ${flags} "-Wl,-rpath,${libdir}")
        # The application folder as the host guide's pkg-config example lays it out.
        file(COPY "${sqldriver}" DESTINATION "${app}/sqldrivers")
    endif()
    file(COPY_FILE "${sampledatabase}" "${app}/deviceicon.db")
else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
endif()

# Windows paths end in a backslash, which a CMake list would join to the next argument: these commands
# are given to execute_process as they stand.
host_path(app_arg "${app}/")
host_path(download_arg "${WORK_DIR}/download")
host_path(database_arg "${app}/deviceicon.db")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
execute_process(COMMAND ${host_runner} "${app}/consumer${exe}" "${app_arg}" "${download_arg}" "${MODEL}"
                RESULT_VARIABLE status)
check(consumer "${status}")

# The installed tools: iconhost loads the library from the application folder when it is there (the
# deployed one), else the installed one (the pkg-config host's folder has none).
execute_process(COMMAND ${host_runner} "${prefix}/bin/iconhost${exe}" --strict "--app=${app_arg}"
                        "--download=${download_arg}" --feed http://127.0.0.1:9/SoftwareReleaseS.xml --size 32x24 "${MODEL}"
                RESULT_VARIABLE status)
check(iconhost "${status}")
execute_process(COMMAND ${host_runner} "${prefix}/bin/icondb${exe}" check "${database_arg}" RESULT_VARIABLE status)
check("icondb check" "${status}")
