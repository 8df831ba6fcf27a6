# Fails when a source file includes a header its library may not use: the
# arrows of docs/architecture.md, checked on every test run.
# Usage: cmake -DSOURCE_DIR=<src> -P CheckIncludes.cmake

set(core support session roster basestation webvoting scripting)
set(kit support/gui uikit)

# What each folder's library may include besides itself.
set(allowed_support "")
set(allowed_session support)
set(allowed_roster session support)
set(allowed_basestation session support)
set(allowed_basestation/hid basestation session support)
set(allowed_basestation/sim basestation session support)
set(allowed_webvoting session support)
set(allowed_scripting basestation session support)
set(allowed_support/gui support)
set(allowed_uikit support/gui support)
# Window libraries: the core and the kit, never each other.
foreach(window shell commandbar results settings roster/gui webvoting/gui)
    set(allowed_${window} ${core} ${kit})
endforeach()

set(folders support session roster basestation basestation/hid basestation/sim webvoting scripting
    support/gui uikit shell commandbar results settings roster/gui webvoting/gui)

# The library folder a header path belongs to: the longest known folder that
# is a prefix of it.
function(owner path out)
    set(best "")
    foreach(f ${folders} shell/main)
        string(LENGTH "${f}" n)
        string(FIND "${path}/" "${f}/" at)
        if(at EQUAL 0)
            string(LENGTH "${best}" bn)
            if(n GREATER bn)
                set(best "${f}")
            endif()
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(errors "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(source ${sources})
    get_filename_component(dir "${source}" DIRECTORY)
    owner("${dir}" from)
    if(from STREQUAL "" OR from STREQUAL "shell/main")
        continue() # the composition root may use everything
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^#include \"")
    foreach(line ${lines})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        get_filename_component(hdir "${header}" DIRECTORY)
        owner("${hdir}" to)
        if(to STREQUAL "" OR to STREQUAL from)
            continue()
        endif()
        list(FIND allowed_${from} "${to}" found)
        if(found EQUAL -1)
            string(APPEND errors "  ${source}: ${header} (${from} may not use ${to})\n")
        endif()
    endforeach()
endforeach()

if(errors)
    message(FATAL_ERROR "Includes against the architecture's arrows:\n${errors}")
endif()
message(STATUS "Every include follows the architecture's arrows")
