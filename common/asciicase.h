#pragma once

#include <algorithm>
#include <string_view>

// Letter case of the ASCII letters alone, for names the program compares as the system or the
// compiler does (file endings, unit names, keywords). Text beyond ASCII is left to the user's
// locale (platform::upperCase); these never touch it.
namespace ascii {

template<typename Char>
constexpr Char toUpper(Char c)
{
    return c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
}

template<typename Char>
constexpr Char toLower(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}

template<typename Char>
constexpr bool isLetter(Char c)
{
    return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
}

// The value of `c` as a hexadecimal digit, in either letter case; -1 where it is none.
template<typename Char>
constexpr int hexDigitValue(Char c)
{
    if (c >= Char('0') && c <= Char('9'))
        return int(c - Char('0'));
    const Char lower = toLower(c);
    return lower >= Char('a') && lower <= Char('f') ? int(lower - Char('a')) + 10 : -1;
}

// Whether `a` and `b` are equal once their ASCII letters are folded.
template<typename Char>
constexpr bool equalNoCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) {
               return toUpper(x) == toUpper(y);
           });
}

template<typename Char>
constexpr bool endsWithNoCase(std::basic_string_view<Char> text,
                              std::basic_string_view<Char> ending)
{
    return text.size() >= ending.size()
            && equalNoCase(text.substr(text.size() - ending.size()), ending);
}

template<typename Char>
constexpr bool startsWithNoCase(std::basic_string_view<Char> text,
                                std::basic_string_view<Char> prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace ascii
