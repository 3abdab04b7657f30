# SPDX-License-Identifier: MIT
# Laying out a host's application folder: the library next to the host program, Qt's SQLite driver
# under sqldrivers/ (the library searches only the application folder for Qt plug-ins) and, on
# Windows, the Qt libraries the library loads. Used by this project's build and by the installed
# CMake package.

# Qt's image format plug-ins that pictures embedded in icons use (the library draws JPEG and GIF
# through them); on Windows they are deployed in imageformats/ beside the library.
set(TALSERVERICONLIB_IMAGE_FORMAT_PLUGINS QJpegPlugin QGifPlugin)

# Sets out_var to the path of Qt's SQLite driver plug-in. Distributions that ship no CMake target for
# the plug-in still ship qmake, which knows Qt's plug-in folder.
function(talservericonlib_sqlite_driver out_var)
    if(TARGET Qt5::QSQLiteDriverPlugin)
        set(${out_var} "$<TARGET_FILE:Qt5::QSQLiteDriverPlugin>" PARENT_SCOPE)
        return()
    endif()
    get_target_property(qmake_location Qt5::qmake IMPORTED_LOCATION)
    execute_process(COMMAND "${qmake_location}" -query QT_INSTALL_PLUGINS
                    OUTPUT_VARIABLE qt_plugin_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(driver "${qt_plugin_dir}/sqldrivers/${CMAKE_SHARED_MODULE_PREFIX}qsqlite${CMAKE_SHARED_MODULE_SUFFIX}")
    if(NOT EXISTS "${driver}")
        message(FATAL_ERROR "Qt's SQLite driver not found at ${driver}")
    endif()
    set(${out_var} "${driver}" PARENT_SCOPE)
endfunction()

# talservericonlib_deploy(TARGET app DESTINATION dir [DATABASE file] [LIBRARY target])
# Adds install rules that lay out dir as the application folder of the host program app: app
# itself, the icon library, sqldrivers/ with Qt's SQLite driver, on Windows the Qt libraries (and with
# MinGW the compiler's run-time libraries) and imageformats/ with the JPEG and GIF plug-ins, and the
# shipped icon database file as deviceicon.db when DATABASE is given. On Linux app is given the
# run-time search path $ORIGIN, so it finds the library beside it. LIBRARY names the library target
# (default TalServerIconLib::TalServerIconLibDll). Finds Qt 5 when the project has not.
function(talservericonlib_deploy)
    cmake_parse_arguments(PARSE_ARGV 0 deploy "" "TARGET;DESTINATION;DATABASE;LIBRARY" "")
    if(NOT deploy_TARGET OR NOT deploy_DESTINATION)
        message(FATAL_ERROR "talservericonlib_deploy needs TARGET and DESTINATION")
    endif()
    if(NOT deploy_LIBRARY)
        set(deploy_LIBRARY TalServerIconLib::TalServerIconLibDll)
    endif()
    set(qt_modules Core Gui Sql Svg Xml Network)
    if(WIN32)
        # Qt's SVG module loads Qt's widgets module.
        list(APPEND qt_modules Widgets)
    endif()
    find_package(Qt5 5.10 REQUIRED COMPONENTS ${qt_modules})
    install(TARGETS ${deploy_TARGET} RUNTIME DESTINATION "${deploy_DESTINATION}")
    if(UNIX AND NOT APPLE)
        set_target_properties(${deploy_TARGET} PROPERTIES INSTALL_RPATH "$ORIGIN")
    endif()
    # The run-time name: on Linux the soname the program was linked against.
    if(WIN32)
        install(FILES "$<TARGET_FILE:${deploy_LIBRARY}>" DESTINATION "${deploy_DESTINATION}")
    else()
        set(destination "${deploy_DESTINATION}")
        if(NOT IS_ABSOLUTE "${destination}")
            set(destination "\${CMAKE_INSTALL_PREFIX}/${destination}")
        endif()
        install(CODE "file(INSTALL DESTINATION \"${destination}\" TYPE PROGRAM
                      RENAME \"$<TARGET_SONAME_FILE_NAME:${deploy_LIBRARY}>\"
                      FILES \"$<TARGET_FILE:${deploy_LIBRARY}>\")")
    endif()
    talservericonlib_sqlite_driver(driver)
    install(FILES "${driver}" DESTINATION "${deploy_DESTINATION}/sqldrivers")
    if(WIN32)
        foreach(module ${qt_modules})
            install(FILES "$<TARGET_FILE:Qt5::${module}>" DESTINATION "${deploy_DESTINATION}")
        endforeach()
        foreach(plugin ${TALSERVERICONLIB_IMAGE_FORMAT_PLUGINS})
            if(TARGET Qt5::${plugin})
                install(FILES "$<TARGET_FILE:Qt5::${plugin}>" DESTINATION "${deploy_DESTINATION}/imageformats")
            endif()
        endforeach()
        # MinGW builds of the library and of Qt load the compiler's run-time libraries.
        if(MINGW)
            foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
                execute_process(COMMAND "${CMAKE_C_COMPILER}" -print-file-name=${dll}
                                OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
                if(IS_ABSOLUTE "${dll_path}" AND EXISTS "${dll_path}")
                    install(FILES "${dll_path}" DESTINATION "${deploy_DESTINATION}")
                endif()
            endforeach()
        endif()
    endif()
    if(deploy_DATABASE)
        install(FILES "${deploy_DATABASE}" DESTINATION "${deploy_DESTINATION}" RENAME deviceicon.db)
    endif()
endfunction()
