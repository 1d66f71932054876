# Cross-compiling for 32-bit Windows with the mingw-w64 tools (Debian: g++-mingw-w64-i686-posix,
# binutils-mingw-w64-i686). Use with -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake.
# A 32-bit program runs on every Windows, 64-bit ones included. As for x86_64, the compilers
# with POSIX threads, linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KELVANE_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVANE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the Windows sysroot only, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
