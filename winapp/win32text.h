#pragma once

// The Win32 window's boundary with the core: Windows speaks UTF-16 as wchar_t, the core as
// char16_t; both are the same code units.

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
