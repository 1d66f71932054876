# Cross-compiling for 32-bit Windows with the mingw-w64 tools (Debian: g++-mingw-w64-i686-posix,
# binutils-mingw-w64-i686). Use with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake.
# A 32-bit program runs on every Windows, 64-bit ones included.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELVANE_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
