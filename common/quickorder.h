#pragma once

#include <bit>
#include <string_view>

// An order of texts that is quick to tell: by their lengths, then by their code units' bytes in
// memory. For texts looked up among others (the names of a folder, a project's unit paths);
// nothing is shown in it. The code units are compared here rather than by memcmp: the names are
// short, and Wine's C library compares memory a byte at a time.

// A code unit as memcmp would weigh it: its bytes in the order memory holds them.
inline unsigned quickWeight(char16_t unit)
{
    if constexpr (std::endian::native == std::endian::little)
        return unsigned(unit >> 8) | unsigned(unit & 0xFF) << 8;
    else
        return unit;
}

inline bool quickLess(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return quickWeight(a[i]) < quickWeight(b[i]);
    }
    return false;
}

// Whether `a` and `b` are the same text, told as quickly.
inline bool sameText(std::u16string_view a, std::u16string_view b)
{
    return a == b; // the library compares char16_t in a loop of its own
}
