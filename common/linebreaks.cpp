#include "linebreaks.h"

namespace linebreaks {

std::u16string withBreaks(std::u16string text, std::u16string_view lineBreak)
{
    // Most files already use the one break throughout and come back without a copy.
    std::size_t breaks = 0;
    std::size_t other = 0;
    const std::u16string_view view(text);
    for (std::size_t i = findBreak(view, 0); i < view.size(); i = findBreak(view, i)) {
        const std::size_t length = breakLength(view, i);
        ++breaks;
        if (view.substr(i, length) != lineBreak)
            ++other;
        i += length;
    }
    if (other == 0)
        return text;
    std::u16string result;
    result.reserve(text.size() + breaks * lineBreak.size());
    bool first = true;
    forEachLine(view, [&](std::u16string_view line) {
        if (!first)
            result.append(lineBreak);
        first = false;
        result.append(line);
    });
    return result;
}

std::ptrdiff_t lineOf(std::u16string_view text, std::size_t position)
{
    std::ptrdiff_t line = 1;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        if (const std::size_t length = breakLength(text, i); length > 0) {
            ++line;
            i += length - 1;
        }
    }
    return line;
}

namespace {

// The code unit at `i` of `bytes`, laid out as `units`; `i` counts units, not bytes.
char16_t unitAt(std::string_view bytes, Units units, std::size_t i)
{
    const auto byte = [&](std::size_t at) {
        return char16_t(static_cast<unsigned char>(bytes[at]));
    };
    switch (units) {
    case Units::Utf16LE:
        return char16_t(byte(2 * i + 1) << 8 | byte(2 * i));
    case Units::Utf16BE:
        return char16_t(byte(2 * i) << 8 | byte(2 * i + 1));
    case Units::Bytes:
        break;
    }
    return byte(i);
}

} // namespace

Style styleOf(std::string_view bytes, Units units)
{
    const std::size_t size = units == Units::Bytes ? bytes.size() : bytes.size() / 2;
    Style found = Style::None;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = unitAt(bytes, units, i);
        if (!startsBreak(c))
            continue;
        Style style = c == u'\n' ? Style::Lf : Style::Cr;
        if (c == u'\r' && i + 1 < size && unitAt(bytes, units, i + 1) == u'\n') {
            style = Style::CrLf;
            ++i;
        }
        if (found != Style::None && found != style)
            return Style::Mixed;
        found = style;
    }
    return found;
}

std::string_view nameOf(Style style)
{
    switch (style) {
    case Style::None:
        return "no";
    case Style::CrLf:
        return "CR LF";
    case Style::Lf:
        return "LF";
    case Style::Cr:
        return "CR";
    case Style::Mixed:
        break;
    }
    return "mixed";
}

} // namespace linebreaks
