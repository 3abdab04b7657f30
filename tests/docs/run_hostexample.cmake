# SPDX-License-Identifier: MIT
# Runs the README's host example (HOST, through RUNNER when cross-built) on the application folder
# APP_DIR with a fresh per-user data folder and download folder under WORK_DIR, and checks that it
# prints the path of the sample model's own light picture, which must be a PNG file.

# The folder belongs to this test alone; a run starts from nothing.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data" "${WORK_DIR}/download")
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")
# The feed address is refused at once on the loopback interface: nothing reaches the network.
execute_process(COMMAND ${RUNNER} "${HOST}" "${APP_DIR}/" "${WORK_DIR}/download" "http://127.0.0.1:9/SoftwareReleaseS.xml"
                RESULT_VARIABLE status OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the host example failed (${status}): ${output}")
endif()
# The answer as the README's comment shows it, with either separator.
if(NOT output MATCHES "[/\\]NASIcon[/\\]light-[0-9a-f]+[/\\]ZN-100_64x48\\.png$")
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
