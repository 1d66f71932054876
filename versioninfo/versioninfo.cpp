#include "versioninfo/versioninfo.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// 1-based position of the first '.' at or after the 1-based position `from`; 0 when none.
std::ptrdiff_t dotFrom(std::u16string_view text, std::ptrdiff_t from)
{
    const std::size_t found = text.find(u'.', std::size_t(std::max<std::ptrdiff_t>(from - 1, 0)));
    return found == std::u16string_view::npos ? 0 : std::ptrdiff_t(found) + 1;
}

// `count` characters from the 1-based position `index`; empty for a count below 1 or an index
// past the end, so the pieces between absent dots come out empty rather than failing.
std::u16string_view piece(std::u16string_view text, std::ptrdiff_t index, std::ptrdiff_t count)
{
    if (count < 1 || index < 1 || index > std::ptrdiff_t(text.size()))
        return {};
    return text.substr(std::size_t(index - 1), std::size_t(count));
}

} // namespace

std::u16string GetFileVersionText()
{
    // Windows reads the executable's version resource; elsewhere executables carry none, and
    // the version is the one the program was built with.
    if (std::optional<std::u16string> version = platform::executableVersion())
        return std::move(*version);
    constexpr std::string_view built = KELVANE_VERSION;
    return std::u16string(built.begin(), built.end());
}

int readVersionNumber(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (text.substr(i).starts_with(u"0x")) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return 0;
    // Accumulate the magnitude in 64 bits; anything beyond the 32-bit range is not a number a
    // version holds, so it reads as unreadable rather than wrapping to a surprising value.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i];
        const int digit = (ch >= u'0' && ch <= u'9') ? ch - u'0'
                : (ch >= u'a' && ch <= u'f')         ? ch - u'a' + 10
                : (ch >= u'A' && ch <= u'F')         ? ch - u'A' + 10
                                                     : base;
        if (digit >= base)
            return 0;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return 0;
    }
    if (negative)
        return static_cast<int>(-magnitude);
    return magnitude < limit ? static_cast<int>(magnitude) : 0;
}

std::u16string FormatVersionText(std::u16string_view versionText)
{
    const std::u16string_view s = versionText;
    const std::ptrdiff_t p1 = dotFrom(s, 1);
    const int a = readVersionNumber(piece(s, 1, p1 - 1));
    const std::ptrdiff_t p2 = dotFrom(s, p1 + 1);
    const int b = readVersionNumber(piece(s, p1 + 1, p2 - p1 - 1));
    const std::ptrdiff_t p3 = dotFrom(s, p2 + 1);
    const int c = readVersionNumber(piece(s, p2 + 1, p3 - p2 - 1));
    const int d = readVersionNumber(piece(s, p3 + 1, 5));
    // The third number comes before the second: the label's established form.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%d.%d.%.3d%.5d", a, c, b, d);
    return std::u16string(text, text + std::max(length, 0));
}
