# quire.exe: the same editor library over the Windows console
# (src/console/windows/) and the Win32 host (src/host/windows/), cross-built
# with mingw-w64 (cmake/mingw-w64.cmake) and linked statically, so that it
# needs no DLL beyond the system's.
# GoogleTest from Debian's sources (googletest), built for Windows with the
# rest; its own warnings are not ours.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_compile_options(-Wall -Wextra -Werror -Wshadow)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0601)
add_link_options(-static)

file(GLOB_RECURSE QUIRE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
# The other front ends, the program entries and the POSIX host: of the
# files directly in src/host/ only those named here serve every host.
set(QUIRE_SHARED_HOST ${PROJECT_SOURCE_DIR}/src/host/dos.cpp)
list(FILTER QUIRE_SOURCES EXCLUDE REGEX "/src/console/(terminal|window|windows)/")
list(FILTER QUIRE_SOURCES EXCLUDE REGEX "/src/host/[^/]+\\.cpp$")
list(FILTER QUIRE_SOURCES EXCLUDE REGEX "/src/[^/]+\\.cpp$")
# How a terminal program ends on a signal; the console's own ending is in
# src/console/windows/.
list(REMOVE_ITEM QUIRE_SOURCES ${PROJECT_SOURCE_DIR}/src/console/termination.cpp)
list(APPEND QUIRE_SOURCES ${QUIRE_SHARED_HOST})

add_library(quire_core STATIC ${QUIRE_SOURCES})
target_include_directories(quire_core PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
target_compile_definitions(quire_core PUBLIC QUIRE_VERSION="${PROJECT_VERSION}")

# The console front end: its key mapping and display are a library of their
# own, so that the tests link them against the scripted key source.
file(GLOB QUIRE_CONSOLE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/console/windows/*.cpp)
set(QUIRE_PROGRAM_ONLY
  ${PROJECT_SOURCE_DIR}/src/windows_main.cpp
  ${PROJECT_SOURCE_DIR}/src/console/windows/windows_console.cpp)
list(REMOVE_ITEM QUIRE_CONSOLE_SOURCES ${QUIRE_PROGRAM_ONLY})
add_library(quire_console STATIC ${QUIRE_CONSOLE_SOURCES})
target_include_directories(quire_console PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_executable(quire ${QUIRE_PROGRAM_ONLY})
# wmain: the arguments as the system has them, in UTF-16.
target_link_options(quire PRIVATE -municode)
target_link_libraries(quire PRIVATE quire_console quire_core)

# The test program: the editor library's own tests that need no POSIX host
# (it is compiled unchanged, so they run as they do on Linux), and the
# Windows console's and host's tests, run under Wine (scripts/wine-run.sh)
# with a Wine prefix inside this build tree.
set(QUIRE_PORTABLE_TESTS
  tests/blocks/block_commands_test.cpp
  tests/console/escaped_text_test.cpp
  tests/console/screen_test.cpp
  tests/console/utf8_test.cpp
  tests/editor/cursor_moves_test.cpp
  tests/editor/fixed_rows_test.cpp
  tests/editor/modified_flag_test.cpp
  tests/editor/random_keys_test.cpp
  tests/editor/text_entry_lines_test.cpp
  tests/editor/text_entry_pool_test.cpp
  tests/editor/text_entry_typing_test.cpp
  tests/store/line_index_test.cpp
  tests/store/line_store_test.cpp
  tests/support/editor_model.cpp
  tests/support/editor_model_blocks.cpp
  tests/support/memory_console.cpp)
list(TRANSFORM QUIRE_PORTABLE_TESTS PREPEND ${PROJECT_SOURCE_DIR}/)
file(GLOB QUIRE_WINDOWS_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/windows/*_test.cpp)
add_executable(quire_tests ${QUIRE_PORTABLE_TESTS} ${QUIRE_WINDOWS_TESTS})
target_link_libraries(quire_tests PRIVATE quire_console quire_core gtest gtest_main)

enable_testing()
set(QUIRE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(QUIRE_WINE_RUN bash ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${QUIRE_WINE_PREFIX})
# The prefix is made once, before the tests that use it.
add_test(NAME wine_prefix COMMAND bash ${PROJECT_SOURCE_DIR}/tests/windows/wine_prefix.sh ${QUIRE_WINE_PREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME windows_unit COMMAND ${QUIRE_WINE_RUN} $<TARGET_FILE:quire_tests>)
set_tests_properties(windows_unit PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)

# End to end under Wine: quire.exe driven by key records written into its
# console (inject_keys.exe), and quire.exe in Wine's console in tmux.
add_executable(inject_keys ${PROJECT_SOURCE_DIR}/tests/windows/inject_keys.cpp)
target_link_options(inject_keys PRIVATE -municode)
file(GLOB QUIRE_WINDOWS_E2E_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/windows/*_test.sh)
# Wine's spooler keeps the printers of the CUPS server a program reaches in
# the prefix's registry, which every run shares: the tests that print, each
# with a scheduler of its own, take turns.
set(QUIRE_WINDOWS_PRINTING_TESTS console_print_test console_session_test)
foreach(script ${QUIRE_WINDOWS_E2E_TESTS})
  get_filename_component(script_name ${script} NAME_WE)
  add_test(NAME e2e_windows_${script_name}
           COMMAND bash ${script} $<TARGET_FILE:quire> $<TARGET_FILE:inject_keys> ${QUIRE_WINE_PREFIX})
  set_tests_properties(e2e_windows_${script_name} PROPERTIES LABELS e2e FIXTURES_REQUIRED wine TIMEOUT 300)
  if(script_name IN_LIST QUIRE_WINDOWS_PRINTING_TESTS)
    set_tests_properties(e2e_windows_${script_name} PROPERTIES RESOURCE_LOCK wine_printers)
  endif()
endforeach()
