# Fails when a source file includes a header its library may not use. What a
# library may use is read from the table of docs/architecture.md itself, so
# the document and the check cannot drift apart.
# Usage: cmake -DSOURCE_DIR=<src> -DARCHITECTURE=<docs/architecture.md> -P CheckIncludes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ARCHITECTURE)
    get_filename_component(ARCHITECTURE "${SOURCE_DIR}/../docs/architecture.md" ABSOLUTE)
endif()
file(STRINGS "${ARCHITECTURE}" rows REGEX "^\\| `tallix[a-z_]*` \\| `src/")

# Each row: | `tallix_x` | `src/<folder>` | <uses, comma-separated; words in
# parentheses and names that are no library folder (Qt, hidapi) ignored> |
set(folders "")
foreach(row ${rows})
    string(REGEX MATCH "^\\| `tallix[a-z_]*` \\| `src/([a-z/]+)` \\| ([^|]*)\\|" matched "${row}")
    if(NOT matched)
        message(FATAL_ERROR "Unreadable row of ${ARCHITECTURE}: ${row}")
    endif()
    set(folder "${CMAKE_MATCH_1}")
    set(uses "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "\\([^)]*\\)" "" uses "${uses}")
    string(REPLACE "," ";" uses "${uses}")
    set(list "")
    foreach(use ${uses})
        string(STRIP "${use}" use)
        list(APPEND list "${use}")
    endforeach()
    list(APPEND folders "${folder}")
    set(uses_${folder} "${list}")
endforeach()
if(NOT folders)
    message(FATAL_ERROR "No library table found in ${ARCHITECTURE}")
endif()

# The library folder a path belongs to: the longest folder of the table that
# is a prefix of it.
function(owner path out)
    set(best "")
    foreach(f ${folders})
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

# The header an include names, as the compiler finds it among our sources:
# a name in quotes first beside the including file, then, like a name in
# angle brackets, below the source folder (the one include path every
# library shares). Empty when it is none of ours (Qt, the system, a file the
# build makes), which the table does not govern.
function(resolve dir header quoted out)
    set(found "")
    if(IS_ABSOLUTE "${header}")
        if(EXISTS "${header}")
            set(found "${header}")
        endif()
    elseif(quoted AND EXISTS "${SOURCE_DIR}/${dir}/${header}")
        set(found "${SOURCE_DIR}/${dir}/${header}")
    elseif(EXISTS "${SOURCE_DIR}/${header}")
        set(found "${SOURCE_DIR}/${header}")
    endif()
    if(found)
        get_filename_component(found "${found}" ABSOLUTE)
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
# Every form of include the compiler takes: blanks before and after the "#",
# include_next and import as well as include, a name in quotes or in angle
# brackets, with or without a blank before it.
set(directive "^[ \t]*#[ \t]*(include_next|include|import)")
set(errors "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(source ${sources})
    get_filename_component(dir "${source}" DIRECTORY)
    owner("${dir}" from)
    if(from STREQUAL "")
        string(APPEND errors "  ${source}: its folder has no row in the table\n")
        continue()
    endif()
    if("everything" IN_LIST uses_${from})
        continue() # the composition root
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "${directive}")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "${directive}")
            continue() # the rest of a line cut at a ";"
        endif()
        if(line MATCHES "${directive}[ \t]*\"([^\"]+)\"")
            set(quoted TRUE)
        elseif(line MATCHES "${directive}[ \t]*<([^>]+)>")
            set(quoted FALSE)
        else()
            # A macro or a name on the next line: what it includes is not
            # known here, so it is not let through.
            string(STRIP "${line}" line)
            string(APPEND errors "  ${source}: \"${line}\" names no header the check can follow\n")
            continue()
        endif()
        set(header "${CMAKE_MATCH_2}")
        resolve("${dir}" "${header}" ${quoted} found)
        if(found STREQUAL "")
            continue()
        endif()
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${found}")
        if(relative MATCHES "^\\.\\./")
            string(APPEND errors "  ${source}: ${header} (a file outside the source folder)\n")
            continue()
        endif()
        get_filename_component(hdir "${relative}" DIRECTORY)
        owner("${hdir}" to)
        if(to STREQUAL "" OR to STREQUAL from)
            continue()
        endif()
        if(NOT to IN_LIST uses_${from})
            string(APPEND errors "  ${source}: ${header} (${from} may not use ${to})\n")
        endif()
    endforeach()
endforeach()

if(errors)
    message(FATAL_ERROR "Includes against the table of ${ARCHITECTURE}:\n${errors}")
endif()
message(STATUS "Every include follows the table of ${ARCHITECTURE}")
