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
target_link_libraries(quire_core PUBLIC winspool)
