#pragma once

// The Win32 window's boundary with the core: Windows speaks UTF-16 as wchar_t, the core as
// char16_t; both are the same code units.

#include <windows.h>

#include <string>
#include <string_view>

inline std::wstring toWide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

inline std::u16string fromWide(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

// The text of `window`, as long as it is.
inline std::wstring windowText(HWND window)
{
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}
