# SPDX-License-Identifier: MIT
# Runs the README's host example and checks that it prints the path of the sample model's own light
# picture, a PNG file in the fresh per-user data folder. MODE readme: HOST, the example as the build
# made it (through RUNNER when cross-built), on the build's application folder APP_DIR. MODE cmake and
# pkg-config: the build BUILD_DIR is installed into a fresh prefix, and the example (HOST_SOURCE, as
# main.c) is built against it with the host guide's CMake project lines or shell lines (EXAMPLE), which
# also lay out its application folder.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${status}): ${command}")
    endif()
endfunction()

# The folder belongs to this test alone; a run starts from nothing.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data" "${WORK_DIR}/download" "${WORK_DIR}/host")
set(prefix "${WORK_DIR}/prefix")
if(MODE STREQUAL "readme")
    set(app "${APP_DIR}")
elseif(MODE STREQUAL "cmake")
    run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
    file(READ "${EXAMPLE}" project_lines)
    file(WRITE "${WORK_DIR}/host/CMakeLists.txt"
         "cmake_minimum_required(VERSION 3.16)\nproject(MyHost LANGUAGES C CXX)\n${project_lines}")
    file(COPY_FILE "${HOST_SOURCE}" "${WORK_DIR}/host/main.c")
    run("${CMAKE_COMMAND}" -S "${WORK_DIR}/host" -B "${WORK_DIR}/host-build" -G "${GENERATOR}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}")
    run("${CMAKE_COMMAND}" --build "${WORK_DIR}/host-build")
    run("${CMAKE_COMMAND}" --install "${WORK_DIR}/host-build" --prefix "${WORK_DIR}/installed")
    set(app "${WORK_DIR}/installed/myhost")
    set(HOST "${app}/myhost")
elseif(MODE STREQUAL "pkg-config")
    run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
    file(COPY_FILE "${HOST_SOURCE}" "${WORK_DIR}/host/main.c")
    set(ENV{P} "${prefix}")
    execute_process(COMMAND sh -e "${EXAMPLE}" WORKING_DIRECTORY "${WORK_DIR}/host" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the host guide's pkg-config lines failed (${status})")
    endif()
    set(app "${WORK_DIR}/host/app")
    set(HOST "${app}/myhost")
else()
    message(FATAL_ERROR "unknown MODE ${MODE}")
endif()

# A path as the host takes it: a Windows host under Wine (RUNNER) reaches the root folder as drive Z:.
function(host_path out_var path)
    if(RUNNER)
        string(REPLACE "/" "\\" path "Z:${path}")
    endif()
    set(${out_var} "${path}" PARENT_SCOPE)
endfunction()
host_path(app_arg "${app}/")
host_path(download_arg "${WORK_DIR}/download")

set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
# The feed address is refused at once on the loopback interface: nothing reaches the network.
execute_process(COMMAND ${RUNNER} "${HOST}" "${app_arg}" "${download_arg}" "http://127.0.0.1:9/SoftwareReleaseS.xml"
                RESULT_VARIABLE status OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the host example failed (${status}): ${output}")
endif()
# The answer as the README's comment shows it, with either separator.
if(NOT output MATCHES "[/\\\\]NASIcon[/\\\\]light-[0-9a-f]+[/\\\\]ZN-100_64x48\\.png$")
    message(FATAL_ERROR "the host example printed no picture of ZN-100 at 64x48 in the light style: '${output}'")
endif()
# The picture lies in the per-user data folder (under Wine too, whose application data folder is it).
file(GLOB_RECURSE pictures "${WORK_DIR}/data/*/ZN-100_64x48.png")
list(LENGTH pictures count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one picture of ZN-100 in the data folder, found: ${pictures}")
endif()
file(READ "${pictures}" head LIMIT 8 HEX)
if(NOT head STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${pictures} is not a PNG file")
endif()
message(STATUS "${output}")
