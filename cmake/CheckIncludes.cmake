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

# The files read: every file below the source folder named as a C or C++
# source or header is (.h, .hh, .hpp, .hxx, .h++, .inl, .ipp, .tpp, .c, .cc,
# .cpp, .cxx, .c++, .ixx, .cppm, in either case), and so is any other file
# of ours that one of them includes, whatever its name.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list(FILTER sources INCLUDE REGEX "\\.([hH]|[hH][hH]|[hH][pP][pP]|[hH][xX][xX]|[hH]\\+\\+|[iI][nN][lL]|[iI][pP][pP]|[tT][pP][pP]|[cC]|[cC][cC]|[cC][pP][pP]|[cC][xX][xX]|[cC]\\+\\+|[iI][xX][xX]|[cC][pP][pP][mM])$")
list(SORT sources)

# A line is an include when, once the lines a backslash ends are joined to
# the next and its comments are taken out (those closed on the line, and
# what a comment begun on an earlier line leaves before its end), it starts
# with "#" or its digraph "%:", then include, include_next or import, with
# or without blanks between; or with import or export import of a header
# (a header unit). The header's name follows in quotes or angle brackets.
# A blank is any the compiler takes in a directive: a space, a tab, a form
# feed or a vertical tab. A byte-order mark at a file's start is skipped, as
# the compiler skips it, so a first line after it is read as any other.
# A line inside a comment or a string of several lines that reads so counts
# as an include too: the check would rather refuse too much than let one by.
string(ASCII 11 vertical_tab)
string(ASCII 12 form_feed)
set(blank "[ \t${form_feed}${vertical_tab}]")
string(ASCII 239 187 191 byte_order_mark)
set(directive "^${blank}*(#|%:)${blank}*(include_next|include|import)([^A-Za-z0-9_]|$)")
set(unit "^${blank}*(export${blank}+)?import${blank}*[\"<]")
set(name "^${blank}*(\"[^\"]+\"|<[^>]+>)")
set(comment "/\\*([^*]|\\*+[^*/])*\\*+/")
# Characters CMake's lists would take for their own (a lone "[" or "]"
# joins a line to the next, a ";" cuts one): each stands in for itself
# until the header's name is read.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)

set(errors "")
list(LENGTH sources count)
set(next 0)
while(next LESS count)
    list(GET sources ${next} source)
    math(EXPR next "${next} + 1")
    get_filename_component(dir "${source}" DIRECTORY)
    owner("${dir}" from)
    if(from STREQUAL "")
        string(APPEND errors "  ${source}: its folder has no row in the table\n")
        continue()
    endif()
    if("everything" IN_LIST uses_${from})
        continue() # the composition root
    endif()
    file(READ "${SOURCE_DIR}/${source}" text)
    string(FIND "${text}" "${byte_order_mark}" mark)
    if(mark EQUAL 0)
        string(SUBSTRING "${text}" 3 -1 text)
    endif()
    string(REGEX REPLACE "\\\\${blank}*\r?\n" "" text "${text}")
    string(REPLACE ";" "${semicolon}" text "${text}")
    string(REPLACE "[" "${open}" text "${text}")
    string(REPLACE "]" "${close}" text "${text}")
    string(REGEX MATCHALL "[^\n]*(#|%:|import)[^\n]*" lines "${text}")
    foreach(line IN LISTS lines)
        # The line with its comments closed on it taken out; and, when a
        # "*/" is left, what follows it: the rest of a comment begun on an
        # earlier line. Each that reads as an include is one.
        string(REGEX REPLACE "${comment}" " " bare "${line}")
        set(readings "${bare}")
        if(bare MATCHES "\\*/")
            string(REGEX REPLACE "^([^*]|\\*+[^*/])*\\*+/" " " after "${bare}")
            list(APPEND readings "${after}")
        endif()
        set(headers "")
        foreach(reading IN LISTS readings)
            if(reading MATCHES "${directive}")
                string(REGEX REPLACE "${directive}" "\\3" rest "${reading}")
            elseif(reading MATCHES "${unit}")
                string(REGEX REPLACE "^${blank}*(export${blank}+)?import" "" rest "${reading}")
            else()
                continue()
            endif()
            if(rest MATCHES "${name}")
                list(APPEND headers "${CMAKE_MATCH_1}")
            else()
                # A macro: what it includes is not known here, so it is not
                # let through.
                string(STRIP "${line}" shown)
                string(REPLACE "${semicolon}" ";" shown "${shown}")
                string(REPLACE "${open}" "[" shown "${shown}")
                string(REPLACE "${close}" "]" shown "${shown}")
                string(APPEND errors "  ${source}: \"${shown}\" names no header the check can follow\n")
            endif()
        endforeach()
        list(REMOVE_DUPLICATES headers)
        foreach(header IN LISTS headers)
            string(REPLACE "${semicolon}" ";" header "${header}")
            string(REPLACE "${open}" "[" header "${header}")
            string(REPLACE "${close}" "]" header "${header}")
            string(SUBSTRING "${header}" 0 1 quote)
            string(LENGTH "${header}" length)
            math(EXPR length "${length} - 2")
            string(SUBSTRING "${header}" 1 ${length} header)
            if(quote STREQUAL "\"")
                set(quoted TRUE)
            else()
                set(quoted FALSE)
            endif()
            resolve("${dir}" "${header}" ${quoted} found)
            if(found STREQUAL "")
                continue()
            endif()
            file(RELATIVE_PATH relative "${SOURCE_DIR}" "${found}")
            if(relative MATCHES "^\\.\\./")
                string(APPEND errors "  ${source}: ${header} (a file outside the source folder)\n")
                continue()
            endif()
            # A file of ours the compiler reads through this one is read too.
            if(NOT relative IN_LIST sources AND NOT IS_DIRECTORY "${found}")
                list(APPEND sources "${relative}")
                math(EXPR count "${count} + 1")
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
endwhile()

if(errors)
    message(FATAL_ERROR "Includes against the table of ${ARCHITECTURE}:\n${errors}")
endif()
message(STATUS "Every include follows the table of ${ARCHITECTURE}")
