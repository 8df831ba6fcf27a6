# Compiler settings shared by every target, and the one function that
# registers a test executable.

add_library(tallix_options INTERFACE)
target_compile_features(tallix_options INTERFACE cxx_std_20)
target_compile_options(tallix_options INTERFACE
    -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(tallix_options INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_FOREACH
    QT_DISABLE_DEPRECATED_BEFORE=0x060000
    TALLIX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    TALLIX_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    TALLIX_VERSION_BUGFIX=${PROJECT_VERSION_PATCH}
    TALLIX_VERSION_NONRELEASE=0)

if(TALLIX_TSAN)
    set(_tallix_tsan -fsanitize=thread -fno-omit-frame-pointer)
    target_compile_options(tallix_options INTERFACE ${_tallix_tsan})
    target_link_options(tallix_options INTERFACE ${_tallix_tsan})
elseif(TALLIX_SANITIZE)
    set(_tallix_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_compile_options(tallix_options INTERFACE ${_tallix_san})
    target_link_options(tallix_options INTERFACE ${_tallix_san})
endif()

# tallix_add_library(<name> [GUI] SOURCES ... [PUBLIC_LINK ...] [LINK ...])
# One static library per source folder. PUBLIC_LINK names what the library's
# own headers include; LINK what only its sources use. GUI libraries are
# skipped in a core-only build.
function(tallix_add_library name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;PUBLIC_LINK;LINK" ${ARGN})
    if(ARG_GUI AND TALLIX_CORE_ONLY)
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC tallix_options ${ARG_PUBLIC_LINK} PRIVATE ${ARG_LINK})
endfunction()

# tallix_add_test(<name> [GUI] SOURCES ... LINK ...)
# One GoogleTest executable per test folder. Every test runs on Qt's
# offscreen platform with a private settings file and config folder, so no
# test touches the user's real settings.
function(tallix_add_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LINK;PROPERTIES" ${ARGN})
    if(ARG_GUI AND TALLIX_CORE_ONLY)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        set(_main tallix_testmain_gui)
    else()
        set(_main tallix_testmain_core)
    endif()
    target_link_libraries(${name} PRIVATE tallix_options ${_main} ${ARG_LINK} GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        TALLIX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        TALLIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/xdg-config;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
            TIMEOUT 120
            ${ARG_PROPERTIES})
endfunction()
