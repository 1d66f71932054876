#pragma once

// The texts the tests expect that differ by platform or build: the system's reasons for a
// failure, in its own words (which differ between systems, and between Windows and Wine), and
// the version the program is built as. Every test takes them from here.

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <system_error>
#endif

namespace platformtexts {

#ifdef _WIN32
// The system's words for the error `code`, as a sentence of ours ends with them: no final
// period or line break.
inline std::string systemReason(DWORD code)
{
    char *buffer = nullptr;
    const DWORD length =
            FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                   | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length)
                                                       : "System error " + std::to_string(code);
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && std::string(". \r\n\t").find(text.back()) != std::string::npos)
        text.pop_back();
    return text;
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
