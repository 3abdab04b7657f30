# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix, builds a host against it (MODE find_package: a CMake
# project with find_package and talservericonlib_deploy; MODE pkg-config: the compiler with
# pkg-config's flags), lays out its application folder and asks it for a picture. MODE find_package
# also installs each install component into a prefix of its own and checks what it holds.
# Variables: MODE, BUILD_DIR, WORK_DIR, SOURCE_DIR, LIBDIR,
# GENERATOR, C_COMPILER, PKG_CONFIG, MODEL, VERSION_MAJOR.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${status}): ${command}")
    endif()
endfunction()

# The folder belongs to this test alone; a run starts from nothing.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/download" "${WORK_DIR}/data")
set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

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
if(MODE STREQUAL "find_package")
    check_component(Runtime "${LIBDIR}/libTalServerIconLibDll.so.${VERSION_MAJOR}" "bin/icondb;bin/iconhost")
    check_component(Tools "bin/icondb;bin/iconhost" "${LIBDIR}/libTalServerIconLibDll.so.${VERSION_MAJOR}")
endif()

if(MODE STREQUAL "find_package")
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/findpackage" -B "${WORK_DIR}/build" -G "${GENERATOR}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}")
    run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
    run("${CMAKE_COMMAND}" --install "${WORK_DIR}/build" --prefix "${WORK_DIR}/host")
    set(app "${WORK_DIR}/host/app")
    # The deployed library carries the soname of the project's major version.
    if(NOT EXISTS "${app}/libTalServerIconLibDll.so.${VERSION_MAJOR}" OR NOT EXISTS "${app}/sqldrivers")
        message(FATAL_ERROR "application folder ${app} lacks libTalServerIconLibDll.so.${VERSION_MAJOR} or sqldrivers/")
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
    run("${C_COMPILER}" "${SOURCE_DIR}/consumer.c" -o "${app}/consumer" ${flags} "-Wl,-rpath,${libdir}")
    # The application folder as the README's pkg-config example lays it out.
    file(COPY "${sqldriver}" DESTINATION "${app}/sqldrivers")
    file(COPY_FILE "${sampledatabase}" "${app}/deviceicon.db")
else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
endif()

run("${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK_DIR}/data"
    "${app}/consumer" "${app}/" "${WORK_DIR}/download" "${MODEL}")

# The installed tools: iconhost loads the library from the application folder when it is there (the
# deployed one), else the installed one (the pkg-config host's folder has none).
run("${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK_DIR}/data" "${prefix}/bin/iconhost" --strict "--app=${app}/"
    "--download=${WORK_DIR}/download" --feed http://127.0.0.1:9/SoftwareReleaseS.xml --size 32x24 "${MODEL}")
run("${prefix}/bin/icondb" check "${app}/deviceicon.db")
