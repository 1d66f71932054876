#pragma once

// What the Windows branch of the platform seam offers beyond platform.h, to its own files and
// tests. Windows only.

#include "platform/platform.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// A file name as platform.h describes it (UTF-8) in the system's UTF-16, and back.
std::wstring wideName(const std::string &name);
std::string narrow(std::wstring_view text);

// The system's text for the error `code`, without the final period and line break, so that it
// can end a sentence of ours. Every reason the seam gives on Windows is worded here.
std::string errorText(unsigned long code);

// How much of `bytes` ends on a whole UTF-8 sequence: all of it, unless it ends with the first
// bytes of a sequence whose rest is still to come. Bytes that are not UTF-8 count as whole.
std::size_t completeUtf8Length(std::string_view bytes);

// The "FileVersion" value of the US-English, code page 1252 string table in the version
// resource of the module at `modulePath`; "0.0.0.0" when it has no such resource or value.
// executableVersion() is this for the running program.
std::u16string fileVersionText(const std::wstring &modulePath);

// The path the system has for the open `handle` now ("\\?\C:\..."); empty when it cannot
// tell.
std::wstring finalPath(void *handle);

// readFile's work on the open `file` (a HANDLE).
std::optional<std::string> readOpened(void *file, std::size_t maxBytes, std::string &reason,
                                      FileKind kinds, std::optional<FileStamp> *stamp = nullptr);

} // namespace platform::win32
