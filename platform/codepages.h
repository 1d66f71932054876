#pragma once

// The code pages the program reads and writes files without a byte-order mark in: the ANSI
// code pages of Windows, and UTF-8. The one list of them; every part that accepts, names or
// converts a code page asks it.

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {

// How a code page holds a character.
enum class PageKind {
    SingleByte,
    DoubleByte, // a lead byte and a trail byte for most characters
    Utf8,
};

struct CodePage
{
    unsigned number; // the Windows code page number
    PageKind kind;
    std::string_view name; // what other programs call it, where not "windows-<number>"
};

inline constexpr std::array codePages{
    CodePage{ 874, PageKind::SingleByte, {} },
    CodePage{ 932, PageKind::DoubleByte, "Shift_JIS" },
    CodePage{ 936, PageKind::DoubleByte, "GBK" },
    CodePage{ 949, PageKind::DoubleByte, {} },
    CodePage{ 950, PageKind::DoubleByte, "Big5" },
    CodePage{ 1250, PageKind::SingleByte, {} },
    CodePage{ 1251, PageKind::SingleByte, {} },
    CodePage{ 1252, PageKind::SingleByte, {} },
    CodePage{ 1253, PageKind::SingleByte, {} },
    CodePage{ 1254, PageKind::SingleByte, {} },
    CodePage{ 1255, PageKind::SingleByte, {} },
    CodePage{ 1256, PageKind::SingleByte, {} },
    CodePage{ 1257, PageKind::SingleByte, {} },
    CodePage{ 1258, PageKind::SingleByte, {} },
    CodePage{ 65001, PageKind::Utf8, "UTF-8" },
};

// The entry of code page `number`; nullptr for a page not in the list.
constexpr const CodePage *findCodePage(unsigned number)
{
    const auto found = std::find_if(codePages.begin(), codePages.end(),
                                    [&](const CodePage &page) { return page.number == number; });
    return found == codePages.end() ? nullptr : &*found;
}

// Whether `number` is in the list and of the kind `kind`.
constexpr bool isCodePageOfKind(unsigned number, PageKind kind)
{
    const CodePage *page = findCodePage(number);
    return page != nullptr && page->kind == kind;
}

} // namespace platform
