# SPDX-License-Identifier: MIT
# Runs the publisher's steps (STEPS, shell lines that call build/bin/icondb on models.tsv and icons/)
# in a fresh WORK_DIR laid out as they expect: the sample model list and icons (SAMPLE_DIR), the tool
# ICONDB as build/bin/icondb. The steps must succeed and leave a database and a feed that offers it.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/build/bin" "${WORK_DIR}/icons")
file(CREATE_LINK "${ICONDB}" "${WORK_DIR}/build/bin/icondb" SYMBOLIC)
file(COPY_FILE "${SAMPLE_DIR}/models.tsv" "${WORK_DIR}/models.tsv")
file(GLOB icons "${SAMPLE_DIR}/*.svg")
file(COPY ${icons} DESTINATION "${WORK_DIR}/icons")

execute_process(COMMAND sh -e "${STEPS}" WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the publisher's steps failed (${status})")
endif()
foreach(file deviceicon_dl_v7.db SoftwareReleaseS.xml)
    if(NOT EXISTS "${WORK_DIR}/${file}")
        message(FATAL_ERROR "the publisher's steps left no ${file}")
    endif()
endforeach()
file(READ "${WORK_DIR}/SoftwareReleaseS.xml" feed)
if(NOT feed MATCHES "<version>7</version>" OR NOT feed MATCHES "<styleVersion>2</styleVersion>"
   OR NOT feed MATCHES "<downloadURL>https://[^<]*/deviceicon_dl_v7.db</downloadURL>")
    message(FATAL_ERROR "the feed does not offer the database the steps built:\n${feed}")
endif()
