#include "files/printedname.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// The length of the UTF-8 sequence at the start of `text`: 1 to 4, or 0 for a byte that starts
// no valid one (a stray continuation, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t sequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t least = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// Whether the UTF-8 sequence of `length` bytes at the start of `text` is a control character:
// C0, DEL, or C1 (U+0080 to U+009F, C2 80 to C2 9F), which terminals and log viewers act on.
bool isControl(std::string_view text, std::size_t length)
{
    const auto c = static_cast<unsigned char>(text[0]);
    if (length == 1)
        return c < 0x20 || c == 0x7F;
    return length == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
}

bool isForeignBackslash(char c)
{
    return c == '\\' && std::filesystem::path::preferred_separator != '\\';
}

// Appends the escape of the byte `c`: a C escape where there is one, else three octal digits.
void appendEscape(std::string &out, unsigned char c)
{
    static constexpr std::string_view named = "abtnvfr";
    if (c >= '\a' && c <= '\r') {
        out += '\\';
        out += named[c - '\a'];
        return;
    }
    out += '\\';
    out += char('0' + ((c >> 6) & 7));
    out += char('0' + ((c >> 3) & 7));
    out += char('0' + (c & 7));
}

// `text` with what cannot stand on a line escaped, and, when `quoting`, also `"` and `\`.
std::string escaped(std::string_view text, bool quoting)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceLength(text.substr(i));
        const auto c = static_cast<unsigned char>(text[i]);
        if (length == 0 || isControl(text.substr(i), length)) {
            // A C1 control is shown as its two bytes, as git shows the bytes it quotes.
            for (std::size_t end = i + std::max<std::size_t>(length, 1); i < end; ++i)
                appendEscape(out, static_cast<unsigned char>(text[i]));
            continue;
        }
        if (quoting && (c == '"' || c == '\\'))
            out += '\\';
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// Whether `name` must be quoted to be printed.
bool needsQuotes(std::string_view name)
{
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = sequenceLength(name.substr(i));
        const auto c = static_cast<unsigned char>(name[i]);
        if (length == 0 || isControl(name.substr(i), length) || c == '"'
            || isForeignBackslash(char(c)))
            return true;
        i += length;
    }
    return false;
}

} // namespace

std::string printedName(std::string_view name)
{
    if (!name.empty() && !needsQuotes(name))
        return std::string(name);
    return '"' + escaped(name, true) + '"';
}

std::string printedText(std::string_view text)
{
    return escaped(text, false);
}

std::string printedLocation(std::string_view name, long line)
{
    std::string location = printedName(name);
    if (line > 0)
        location += ":" + std::to_string(line);
    return location;
}
