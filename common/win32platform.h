#pragma once

// The Windows services the program relies on, in Win32 and the standard library only: the
// Qt-based code converts at its edge, and the Windows test program checks these very functions
// without Qt. Built on Windows only.

#ifndef NOMINMAX
#define NOMINMAX // std::min and std::numeric_limits<>::max stay usable after <windows.h>
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace win32 {

// The "FileVersion" value of the US-English, code page 1252 string table in the version
// resource of the module at `modulePath`; "0.0.0.0" when it has no such resource or value.
std::wstring fileVersionText(const std::wstring &modulePath);

// The system's ANSI code page (GetACP).
unsigned ansiCodePage();

// `bytes` decoded from the system's ANSI code page. Returns false, `text` untouched, when they
// hold a byte or sequence the page does not define (or more bytes than one conversion takes,
// 2 GiB).
bool decodeAnsi(std::string_view bytes, std::wstring &text);

// `text` encoded in the system's ANSI code page, with no look-alike standing in for a character
// the page lacks. Returns false, `bytes` untouched, when the page cannot hold `text`; then
// `unencodable` is the index (in UTF-16 code units) of the first character to blame, or
// text.size() when no single character is.
bool encodeAnsi(std::wstring_view text, std::string &bytes, std::size_t &unencodable);

// Opens `path` for reading while others may read but not write it, as readWholeFile does.
// INVALID_HANDLE_VALUE on failure, with GetLastError() telling why.
HANDLE openSharedRead(const std::wstring &path);

// Reads all of `path`, but no more than its first `maxBytes` bytes, through openSharedRead and
// closes it again. Returns false, `bytes` untouched, on failure and sets `reason` to errorText()
// of the failure.
bool readWholeFile(const std::wstring &path, std::string &bytes, std::wstring &reason,
                   std::size_t maxBytes);

// The system's text for the error `code`, without the final period and line break, so that it
// can end a sentence of ours.
std::wstring errorText(DWORD code);

} // namespace win32
