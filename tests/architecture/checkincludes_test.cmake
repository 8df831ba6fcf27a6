# Runs the include check (cmake/CheckIncludes.cmake) on a small source tree
# made for each case: three libraries, where high and side may use low and
# nothing else is allowed. Every form of include a compiler takes must be
# held to the table, and what the table allows, or leaves to others (Qt, the
# system), must pass.
# Usage: cmake -DCHECK=<CheckIncludes.cmake> -DWORK=<scratch folder> -P checkincludes_test.cmake

cmake_minimum_required(VERSION 3.25)

set(table [=[
| library | folder | may use |
|---|---|---|
| `tallix_low` | `src/low` | Qt Core |
| `tallix_high` | `src/high` | low |
| `tallix_side` | `src/side` | low, Qt Widgets (the windows) |
]=])

set(failures "")

# Writes the tree with `line` in src/<source> (and, after `expected`, any
# further files as pairs of a name below src/ and its text), runs the check
# and compares: an empty `expected` means the check passes; otherwise it
# fails with an error that names the source and holds `expected`.
function(check source line expected)
    string(MAKE_C_IDENTIFIER "${source} ${line}" name)
    set(root "${WORK}/${name}")
    file(REMOVE_RECURSE "${root}")
    file(WRITE "${root}/docs/architecture.md" "${table}")
    file(WRITE "${root}/src/low/l.h" "#pragma once\n")
    file(WRITE "${root}/src/high/h.h" "#pragma once\n")
    file(WRITE "${root}/src/side/s.h" "#pragma once\n")
    file(WRITE "${root}/tests/t.h" "#pragma once\n")
    file(WRITE "${root}/src/${source}" "// A case.\n${line}\nint x;\n")
    set(extra ${ARGN})
    while(extra)
        list(POP_FRONT extra file text)
        file(WRITE "${root}/src/${file}" "${text}\n")
    endwhile()
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${root}/src" "-DARCHITECTURE=${root}/docs/architecture.md"
                            -P "${CHECK}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(case "${source}: ${line}")
    if(expected STREQUAL "")
        if(NOT result EQUAL 0)
            set(failures "${failures}  ${case}: refused, but it follows the table\n${err}\n" PARENT_SCOPE)
        endif()
    elseif(result EQUAL 0)
        set(failures "${failures}  ${case}: passed, but it goes against the table\n" PARENT_SCOPE)
    else()
        string(FIND "${err}" "  ${source}: " named)
        if(expected MATCHES "^  ")
            set(named 0)
        endif()
        string(FIND "${err}" "${expected}" told)
        if(named LESS 0 OR told LESS 0)
            set(failures "${failures}  ${case}: refused without \"${expected}\"\n${err}\n" PARENT_SCOPE)
        endif()
    endif()
    file(REMOVE_RECURSE "${root}")
endfunction()

string(ASCII 9 tab)
string(ASCII 11 vertical_tab)
string(ASCII 12 form_feed)
string(ASCII 239 187 191 byte_order_mark)
set(against "low may not use high")

# Against the table, in each form.
check(low/a.cpp "#include \"high/h.h\"" "${against}")
check(low/a.cpp "#include <high/h.h>" "${against}")
check(low/a.cpp "#include \"../high/h.h\"" "${against}")
check(low/a.cpp "#include \"./../low/../high/h.h\"" "${against}")
check(low/a.cpp "# include \"high/h.h\"" "${against}")
check(low/a.cpp "#  include <high/h.h>" "${against}")
check(low/a.cpp "#${tab}include \"high/h.h\"" "${against}")
check(low/a.cpp "  #include \"high/h.h\"" "${against}")
check(low/a.cpp "#include\"high/h.h\"" "${against}")
check(low/a.cpp "#include<high/h.h>" "${against}")
check(low/a.cpp "#include_next <high/h.h>" "${against}")
check(low/a.h "#include \"../high/h.h\" // a comment" "${against}")
check(high/a.cpp "#include \"../side/s.h\"" "high may not use side")
check(side/deep/a.cpp "#include \"../../high/h.h\"" "side may not use high")
check(side/deep/a.cpp "#include <high/h.h>" "side may not use high")
# The digraph of "#", comments before and after it, and a line a
# backslash continues.
check(low/a.cpp "%:include \"high/h.h\"" "${against}")
check(low/a.cpp "%:  include <high/h.h>" "${against}")
check(low/a.cpp "/* x */ # include \"high/h.h\"" "${against}")
check(low/a.cpp "#/**/include \"high/h.h\"" "${against}")
check(low/a.cpp "# /* a */ include /* b */ <high/h.h>" "${against}")
check(low/a.cpp "/* a comment\n   of two lines */ #include \"high/h.h\"" "${against}")
check(low/a.cpp "#inc\\\nlude \"high/h.h\"" "${against}")
check(low/a.cpp "#include \\\n  <high/h.h>" "${against}")
# A form feed or a vertical tab, which the compiler takes as a blank in a
# directive, and an include on a file's first line after a byte-order mark.
check(low/a.cpp "#${form_feed}include \"high/h.h\"" "${against}")
check(low/a.cpp "#${vertical_tab}include <high/h.h>" "${against}")
check(low/a.cpp "${form_feed}#include${vertical_tab}<high/h.h>" "${against}")
check(low/a.cpp "${vertical_tab}%:${form_feed}include${form_feed}\"high/h.h\"" "${against}")
check(low/a.cpp "#include\\${form_feed}\n<high/h.h>" "${against}")
check(low/a.cpp "import${form_feed}<high/h.h>\;" "${against}")
check(low/a.cpp "export${vertical_tab}import \"high/h.h\"\;" "${against}")
check(low/a.cpp "int y\;" "  low/b.cpp: high/h.h (${against})" low/b.cpp "${byte_order_mark}#include \"high/h.h\"")
check(low/a.cpp "int y\;" "  low/b.h: high/h.h (${against})" low/b.h "${byte_order_mark}%:include <high/h.h>")
# A header unit.
check(low/a.cpp "import \"high/h.h\"\;" "${against}")
check(low/a.cpp "export import <high/h.h>\;" "${against}")
# Headers of every name the compiler takes, and a file of any name that one
# of ours includes.
check(low/a.hpp "#include \"high/h.h\"" "${against}")
check(low/a.hh "#include <high/h.h>" "${against}")
check(low/a.hxx "#include <high/h.h>" "${against}")
check(low/a.inl "#include <high/h.h>" "${against}")
check(low/a.cc "#include <high/h.h>" "${against}")
check(low/a.cpp "#include \"b.def\"" "  low/b.def: ../high/h.h (${against})" low/b.def "#include \"../high/h.h\"")
# A lone bracket or a ";" in a comment on an include line leaves the next
# line an include of its own.
check(low/a.cpp "#include \"l.h\" // [ a lone bracket\n#include \"high/h.h\"" "${against}")
check(low/a.cpp "#include \"l.h\" // a lone bracket ]\n#include \"high/h.h\"" "${against}")
check(low/a.cpp "#include \"l.h\" // a \; in a comment\n#include \"high/h.h\"" "${against}")
check(low/a.cpp "#include \"high/h.h\" // a comment that holds */" "${against}")
# Out of the source folder, or to where no one can tell.
check(low/a.cpp "#include \"../../tests/t.h\"" "a file outside the source folder")
check(low/a.cpp "#include HEADER" "names no header the check can follow")

# What the table allows, and what it leaves to others.
check(high/a.cpp "#include \"low/l.h\"" "")
check(high/a.cpp "#include <low/l.h>" "")
check(high/a.cpp "#include \"../low/l.h\"" "")
check(high/a.cpp "# include \"h.h\"" "")
check(side/deep/a.cpp "#include \"../../low/l.h\"" "")
check(low/a.cpp "#include \"l.h\"" "")
check(low/a.cpp "#include <QString>" "")
check(low/a.cpp "#include <sys/stat.h>" "")
check(low/a.cpp "#include \"a.moc\"" "")
check(low/a.cpp "// #include \"high/h.h\"" "")
check(low/a.cpp "#pragma once" "")
check(low/a.cpp "/* #include \"high/h.h\" */" "")
check(low/a.cpp "const char *text = \"#include <high/h.h>\"\;" "")
check(high/a.cpp "%:include \"low/l.h\" // [ a lone bracket" "")
check(high/a.hpp "# /* a */ include <low/l.h>" "")
check(low/a.cpp "#include \"b.def\"" "" low/b.def "#include \"l.h\"")
check(high/a.cpp "int y\;" "" high/b.cpp "${byte_order_mark}#include \"low/l.h\"")
check(high/a.cpp "#${form_feed}include${vertical_tab}<low/l.h>" "")

if(failures)
    message(FATAL_ERROR "The include check misjudged these cases:\n${failures}")
endif()
message(STATUS "The include check holds every form of include to the table")
