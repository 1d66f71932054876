#pragma once

// What the Windows branch of the platform seam offers beyond platform.h, to its own files and
// tests. Windows only.

#include <cstddef>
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

} // namespace platform::win32
