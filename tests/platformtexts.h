#pragma once

// The texts the tests expect that differ by platform or build: the system's reasons for a
// failure, in its own words (the C library's on POSIX; on Windows the seam's, as they differ
// between Windows and Wine), and the version the program is built as. Every test takes them
// from here.

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/platform_win32.h"
#else
#include <cerrno>
#include <system_error>
#endif

namespace platformtexts {

#ifdef _WIN32
// The system's words for the error `code` as the seam gives them (they differ between Windows
// and Wine, so no literal text would do for both).
inline std::string systemReason(DWORD code)
{
    return platform::win32::errorText(code);
}

inline const std::string noSuchFile = systemReason(ERROR_FILE_NOT_FOUND);
inline const std::string noSuchPath = systemReason(ERROR_PATH_NOT_FOUND);
inline const std::string noEmptyName = noSuchPath; // what CreateFileW says of ""
inline const std::string isDirectory = systemReason(ERROR_ACCESS_DENIED);
inline const std::string permissionDenied = systemReason(ERROR_ACCESS_DENIED);
#else
inline const std::string noSuchFile = std::generic_category().message(ENOENT);
inline const std::string noSuchPath = noSuchFile;
inline const std::string noEmptyName = noSuchFile;
inline const std::string isDirectory = std::generic_category().message(EISDIR);
inline const std::string permissionDenied = std::generic_category().message(EACCES);
#endif

// The version the build gives the program (CMake's project version).
inline const std::string version = KELVANE_VERSION;

} // namespace platformtexts
