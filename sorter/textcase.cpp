#include "sorter/textcase.h"

#include "common/asciicase.h"
#include "common/unitscan.h"
#include "platform/platform.h"

#include <cstdint>

namespace {

constexpr std::uint64_t beyondAscii = 0xFF80FF80FF80FF80ULL;

} // namespace

bool upperCaseContains(std::u16string_view text, std::u16string_view upperNeedle)
{
    if (upperNeedle.empty())
        return true;
    // Only a character beyond ASCII gives the user's locale a say, so the first one hands the
    // whole text over; ASCII letters are folded here as they are compared. Four code units are
    // checked at a time for both, and only a unit that could start the needle is looked at.
    const auto overLocale = [&] {
        return platform::upperCase(text).find(upperNeedle) != std::u16string::npos;
    };
    const char16_t upper = upperNeedle[0];
    const char16_t lower = ascii::toLower(upper);
    const std::uint64_t uppers = upper * unitscan::eachUnit;
    const std::uint64_t lowers = lower * unitscan::eachUnit;
    bool found = false;
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        const std::uint64_t units = unitscan::fourAt(text.data() + i);
        if ((units & beyondAscii) != 0)
            return overLocale();
        if (found || !(unitscan::holdsZero(units ^ uppers) || unitscan::holdsZero(units ^ lowers)))
            continue;
        for (std::size_t k = i; k < i + 4 && !found; ++k)
            found = ascii::startsWithNoCase(text.substr(k), upperNeedle);
    }
    for (; i < text.size(); ++i) {
        if (text[i] >= 0x80)
            return overLocale();
        found = found || ascii::startsWithNoCase(text.substr(i), upperNeedle);
    }
    return found;
}
