#include "platform/utf.h"

#include "platform/bytescan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace utf {

namespace {

constexpr char16_t replacement = 0xFFFD;

} // namespace

Utf8Character utf8CharacterAt(std::string_view bytes, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return { lead, 1 };
    std::size_t length;
    char32_t codePoint;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return { 0, 0 };
    }
    if (i + length > bytes.size())
        return { 0, 0 };
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return { 0, 0 };
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return { 0, 0 };
    return { codePoint, length };
}

namespace {

// Writes `c` at `at`, which has room for it, and returns where the next unit goes.
std::size_t appendCodePoint(std::u16string &out, std::size_t at, char32_t c)
{
    if (c < 0x10000) {
        out[at] = char16_t(c);
        return at + 1;
    }
    c -= 0x10000;
    out[at] = char16_t(0xD800 + (c >> 10));
    out[at + 1] = char16_t(0xDC00 + (c & 0x3FF));
    return at + 2;
}

template<typename OnInvalid>
bool decode(std::string_view bytes, std::u16string &out, OnInvalid &&onInvalid)
{
    // Sized once for the most units the bytes can give, and cut to what they gave.
    std::size_t length = out.size();
    out.resize(length + bytes.size());
    const auto finish = [&](bool result) {
        out.resize(length);
        return result;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        // Runs of ASCII, the bulk of a project file, go one byte to one unit.
        if (const std::size_t run = bytescan::asciiRun(bytes, i); run > 0) {
            std::copy_n(reinterpret_cast<const unsigned char *>(bytes.data()) + i, run,
                        out.data() + length);
            length += run;
            i += run;
            continue;
        }
        const Utf8Character d = utf8CharacterAt(bytes, i);
        if (d.length == 0) {
            if (!onInvalid())
                return finish(false);
            out[length++] = replacement;
            ++i;
            continue;
        }
        // A character of two or more bytes gives at most two units.
        length = appendCodePoint(out, length, d.codePoint);
        i += d.length;
    }
    return finish(true);
}

} // namespace

std::optional<std::u16string> decodeUtf8(std::string_view bytes)
{
    std::u16string text;
    if (!decode(bytes, text, [] { return false; }))
        return std::nullopt;
    return text;
}

std::u16string fromUtf8(std::string_view bytes)
{
    std::u16string text;
    decode(bytes, text, [] { return true; });
    return text;
}

void appendFromUtf8(std::u16string &out, std::string_view bytes)
{
    decode(bytes, out, [] { return true; });
}

std::size_t appendUtf8(std::string &out, std::u16string_view text, bool lossy)
{
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, the bulk of a project file, go one unit to one byte.
        std::size_t end = i;
        while (end < text.size() && text[end] < 0x80)
            ++end;
        if (end > i) {
            const std::size_t at = out.size();
            out.resize(at + (end - i));
            std::transform(text.begin() + std::ptrdiff_t(i), text.begin() + std::ptrdiff_t(end),
                           out.begin() + std::ptrdiff_t(at), [](char16_t c) { return char(c); });
            i = end;
            continue;
        }
        const char16_t unit = text[i];
        const std::size_t length = characterLength(text, i);
        char32_t c = codePointAt(text, i);
        if (length == 1 && (isHighSurrogate(unit) || isLowSurrogate(unit))) {
            if (!lossy)
                return i;
            c = replacement;
        }
        if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(char(0x80 | (c & 0x3F)));
        i += length;
    }
    return text.size();
}

bool isAscii(std::u16string_view text)
{
    constexpr std::uint64_t beyondAscii = 0xFF80FF80FF80FF80ULL;
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t units = 0;
        std::memcpy(&units, text.data() + i, sizeof units);
        if ((units & beyondAscii) != 0)
            return false;
    }
    return std::all_of(text.begin() + std::ptrdiff_t(i), text.end(),
                       [](char16_t c) { return c < 0x80; });
}

std::string toUtf8(std::u16string_view text)
{
    std::string bytes;
    appendUtf8(bytes, text, true);
    return bytes;
}

} // namespace utf
