#pragma once

// The texts the tests expect that differ by platform or build: the system's reasons for a
// failure, in its own words, and the version the program is built as. Every test takes them
// from here.

#include <string>

namespace platformtexts {

#ifdef _WIN32
inline const std::string noSuchFile = "The system cannot find the file specified";
inline const std::string noSuchPath = "The system cannot find the path specified";
inline const std::string noEmptyName = noSuchPath; // what CreateFileW says of ""
inline const std::string isDirectory = "Access is denied";
inline const std::string permissionDenied = "Access is denied";
#else
inline const std::string noSuchFile = "No such file or directory";
inline const std::string noSuchPath = noSuchFile;
inline const std::string noEmptyName = noSuchFile;
inline const std::string isDirectory = "Is a directory";
inline const std::string permissionDenied = "Permission denied";
#endif

// The version the build gives the program (CMake's project version).
inline const std::string version = KELVANE_VERSION;

} // namespace platformtexts
