# SPDX-License-Identifier: MIT
# iconlib_add_test(<name> [TARGET <program>] [SOURCES <file>...] [LIBRARIES <target>...]
#                  [ENVIRONMENT <VAR=value>...] [LABEL <label>] [TIMEOUT <seconds>] [COMMAND <argument>...])
# Declares the CTest test <name>. With SOURCES, builds the program TARGET from them, linked against
# LIBRARIES. The test runs COMMAND, by default TARGET itself (CTest then starts it through the
# cross-compiling emulator, if there is one). LABEL defaults to the name of the test's folder.
function(iconlib_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TARGET;LABEL;TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT;COMMAND")
    if(arg_SOURCES)
        add_executable(${arg_TARGET} ${arg_SOURCES})
        target_link_libraries(${arg_TARGET} PRIVATE ${arg_LIBRARIES})
    endif()
    if(NOT arg_COMMAND)
        set(arg_COMMAND ${arg_TARGET})
    endif()
    if(NOT arg_LABEL)
        get_filename_component(arg_LABEL "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    endif()
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABEL}")
    if(arg_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    if(arg_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
endfunction()
