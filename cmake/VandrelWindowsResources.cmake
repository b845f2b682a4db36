# The Windows resource of each program: its icon (dist/icons/vandrel.ico) and
# its version information, made from the project's one version and the
# copyright line of LICENSE, so the executables, the packages, the zip and
# the installer carry the same version.
if(NOT WIN32)
    function(vandrel_add_windows_resource)
    endfunction()
    return()
endif()

enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VANDREL_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
# "Copyright (c) 2026 The Vandrel developers": the holder follows the year.
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" VANDREL_RC_COMPANY "${VANDREL_RC_COPYRIGHT}")
if(NOT VANDREL_RC_COPYRIGHT OR VANDREL_RC_COMPANY STREQUAL VANDREL_RC_COPYRIGHT)
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# vandrel_add_windows_resource(TARGET DESCRIPTION): DESCRIPTION is the file
# description, which Explorer also shows as the program's name under "Open with".
function(vandrel_add_windows_resource target description)
    set(VANDREL_RC_NAME ${target})
    set(VANDREL_RC_FILE ${target}.exe)
    set(VANDREL_RC_DESCRIPTION ${description})
    set(VANDREL_RC_ICON ${PROJECT_SOURCE_DIR}/dist/icons/vandrel.ico)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/dist/windows/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${VANDREL_RC_ICON})
endfunction()
