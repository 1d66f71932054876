#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Scans over UTF-16 text four code units at a time, for the passes that read every line of a
// large project: a word of four units is tested at once, and only a word that holds what is
// looked for is read unit by unit.
namespace unitscan {

constexpr std::uint64_t eachUnit = 0x0001000100010001ULL; // 1 in each of four code units

// Whether any of the four code units packed in `units` is zero: only a zero unit borrows when 1
// is taken from each, setting a top bit its own value did not have.
constexpr bool holdsZero(std::uint64_t units)
{
    return ((units - eachUnit) & ~units & (eachUnit << 15)) != 0;
}

// The four code units from `at` on, packed as they lie in memory.
inline std::uint64_t fourAt(const char16_t *at)
{
    std::uint64_t units = 0;
    std::memcpy(&units, at, sizeof units);
    return units;
}

// The index of the first `c` in `text` from `from` on; npos without one.
inline std::size_t find(std::u16string_view text, char16_t c, std::size_t from = 0)
{
    const std::uint64_t wanted = c * eachUnit;
    std::size_t i = from;
    for (; i + 4 <= text.size(); i += 4) {
        if (holdsZero(fourAt(text.data() + i) ^ wanted))
            break;
    }
    for (; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
    }
    return std::u16string_view::npos;
}

// The index of the first `needle` in `text`; npos without one. `needle` must not be empty.
inline std::size_t find(std::u16string_view text, std::u16string_view needle)
{
    for (std::size_t at = find(text, needle[0]); at != std::u16string_view::npos;
         at = find(text, needle[0], at + 1)) {
        if (text.substr(at, needle.size()) == needle)
            return at;
    }
    return std::u16string_view::npos;
}

// Whether `a` comes before `b` in the ordinal order of code units, a proper prefix first: the
// order `a < b` gives. Keys of one project share long folder prefixes, which std::u16string_view
// compares a unit at a time; here equal runs are skipped four units at a time.
inline bool less(std::u16string_view a, std::u16string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 4 <= common; i += 4) {
        if (fourAt(a.data() + i) != fourAt(b.data() + i))
            break;
    }
    for (; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i]; // char16_t is unsigned: the ordinal order of code units
    }
    return a.size() < b.size();
}

} // namespace unitscan
