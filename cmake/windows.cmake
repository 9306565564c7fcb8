# quire.exe: the same editor library over the Windows console
# (src/console/windows/) and the Win32 host (src/host/windows/), cross-built
# with mingw-w64 (cmake/mingw-w64.cmake) and linked statically, so that it
# needs no DLL beyond the system's.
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
