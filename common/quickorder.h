#pragma once

#include <cstring>
#include <string_view>

// An order of texts that is quick to tell: by their lengths, then by their code units' bytes.
// For texts looked up among others (the names of a folder, a project's unit paths); nothing is
// shown in it.
inline bool quickLess(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return !a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) < 0;
}

// Whether `a` and `b` are the same text, told as quickly.
inline bool sameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size()
            && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}
