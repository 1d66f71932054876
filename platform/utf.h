#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Conversions between UTF-16 text and UTF-8 bytes, the two forms the program holds text in.
namespace utf {

constexpr bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Length of the character at `i`: 2 for a surrogate pair, else 1.
constexpr std::size_t characterLength(std::u16string_view text, std::size_t i)
{
    return isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 1;
}

// The code point of the character at `i`; a lone surrogate is its own value.
constexpr char32_t codePointAt(std::u16string_view text, std::size_t i)
{
    if (characterLength(text, i) == 2)
        return 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    return text[i];
}

// The UTF-8 character starting at `bytes[i]`, read strictly: length 0 when the bytes there are
// none (an overlong form, an encoded surrogate, a value past U+10FFFF, a sequence cut off).
struct Utf8Character
{
    char32_t codePoint;
    std::size_t length;
};
Utf8Character utf8CharacterAt(std::string_view bytes, std::size_t i);

// Whether every code unit of `text` is ASCII; four are tested at a time.
bool isAscii(std::u16string_view text);

// `bytes` as UTF-8, strictly: nothing when they hold a byte sequence that is not a character
// (overlong forms, encoded surrogates, values past U+10FFFF, a sequence cut off).
std::optional<std::u16string> decodeUtf8(std::string_view bytes);

// `text` in UTF-8, appended to `out`. Returns the index of the first lone surrogate, which
// UTF-8 cannot hold, or text.size() when every character was written; with `lossy` a lone
// surrogate is written as U+FFFD and the conversion goes on.
std::size_t appendUtf8(std::string &out, std::u16string_view text, bool lossy);

// `text` in UTF-8, lone surrogates as U+FFFD: for messages and file names.
std::string toUtf8(std::u16string_view text);

// `bytes` read as UTF-8, each byte that is not part of a character as U+FFFD: for messages and
// file names, which must show whatever they hold.
std::u16string fromUtf8(std::string_view bytes);
// The same, appended to `out`.
void appendFromUtf8(std::u16string &out, std::string_view bytes);

} // namespace utf
