# vandrel_add_image(TARGET <executable>
#                   [PROFILE <index|name> [SETTINGS <file>]]
#                   [IMAGE <file>] [S19 <file>] [HEX <file>]
#                   [ADDRESS <hex>] [VERSION <n>] [BYTE_ORDER little|big]
#                   [FILL <hex>] [TIME "<YYYY-MM-DD hh:mm:ss>"]
#                   [OPTIONS <convert option>...])
#
# Runs vandrel-cli convert on the executable's linked ELF after each link and
# declares what it writes: the stamped image and its S-record and/or Intel
# HEX file. They are built with "all", removed by "clean", and made again
# only when the ELF or the settings file changes (or, with Ninja, the
# options). Relative output paths are taken from the current build folder,
# whose folders are made as needed.
#
# PROFILE: the start address, version and fill of the settings file's [Sys]
# section, and the profile's image and S-record paths (NBin, NS19; read when
# CMake configures). SETTINGS defaults to VandrelSet.ini in the current source
# folder. The options given here win over the profile's values.
# Without PROFILE: IMAGE, VERSION, and S19 or HEX are needed; without
# ADDRESS, the ELF's first data address - 32 is taken (its header's place).
# TIME, or SOURCE_DATE_EPOCH in the environment, stamps a fixed time, so the
# same ELF gives the same files.
#
# The target <executable>_vandrel_image runs the step; the executable gets the
# properties VANDREL_IMAGE, VANDREL_S19 and VANDREL_HEX: the absolute paths.
include_guard(GLOBAL)

function(_vandrel_profile_path result option profile settings)
    execute_process(
        COMMAND "${Vandrel_CLI}" profiles --settings "${settings}" ${option} "${profile}"
        OUTPUT_VARIABLE path ERROR_VARIABLE error RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "vandrel_add_image: ${error}")
    endif()
    set(${result} "${path}" PARENT_SCOPE)
endfunction()

function(vandrel_add_image)
    cmake_parse_arguments(PARSE_ARGV 0 ARG ""
        "TARGET;PROFILE;SETTINGS;IMAGE;S19;HEX;ADDRESS;VERSION;BYTE_ORDER;FILL;TIME" "OPTIONS")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vandrel_add_image: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_TARGET OR NOT TARGET "${ARG_TARGET}")
        message(FATAL_ERROR "vandrel_add_image: TARGET names no target: \"${ARG_TARGET}\"")
    endif()

    set(command "${Vandrel_CLI}" convert --source "$<TARGET_FILE:${ARG_TARGET}>")
    set(depends "${ARG_TARGET}")
    if(DEFINED ARG_PROFILE)
        if(NOT ARG_SETTINGS)
            set(ARG_SETTINGS VandrelSet.ini)
        endif()
        get_filename_component(settings "${ARG_SETTINGS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        # The paths are read now: configure again when the file changes.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${settings}")
        if(NOT ARG_IMAGE)
            _vandrel_profile_path(ARG_IMAGE --image-path "${ARG_PROFILE}" "${settings}")
        endif()
        if(NOT ARG_S19 AND NOT ARG_HEX)
            _vandrel_profile_path(ARG_S19 --s19-path "${ARG_PROFILE}" "${settings}")
        endif()
        list(APPEND command --settings "${settings}" --profile "${ARG_PROFILE}")
        list(APPEND depends "${settings}")
    elseif(ARG_SETTINGS)
        message(FATAL_ERROR "vandrel_add_image: SETTINGS is read only with PROFILE")
    elseif(NOT ARG_IMAGE OR NOT DEFINED ARG_VERSION OR (NOT ARG_S19 AND NOT ARG_HEX))
        message(FATAL_ERROR "vandrel_add_image: without PROFILE, IMAGE, VERSION and S19 or HEX are needed")
    endif()

    set(outputs)
    foreach(kind IMAGE S19 HEX)
        if(ARG_${kind})
            get_filename_component(path "${ARG_${kind}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
            # vandrel-cli writes into existing folders only.
            get_filename_component(folder "${path}" DIRECTORY)
            file(MAKE_DIRECTORY "${folder}")
            string(TOLOWER "${kind}" option)
            list(APPEND command "--${option}" "${path}")
            list(APPEND outputs "${path}")
            set_property(TARGET "${ARG_TARGET}" PROPERTY VANDREL_${kind} "${path}")
        endif()
    endforeach()
    foreach(value ADDRESS VERSION BYTE_ORDER FILL TIME)
        if(DEFINED ARG_${value})
            string(TOLOWER "${value}" option)
            string(REPLACE "_" "-" option "${option}")
            if(value STREQUAL "VERSION")
                set(option image-version)
            endif()
            list(APPEND command "--${option}" "${ARG_${value}}")
        endif()
    endforeach()
    list(APPEND command ${ARG_OPTIONS})

    add_custom_command(OUTPUT ${outputs}
        COMMAND ${command}
        DEPENDS ${depends}
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        COMMENT "Stamping ${ARG_TARGET} with vandrel-cli"
        VERBATIM)
    add_custom_target("${ARG_TARGET}_vandrel_image" ALL DEPENDS ${outputs})
endfunction()
