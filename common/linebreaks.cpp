#include "common/linebreaks.h"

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

Style styleOf(std::u16string_view text)
{
    Style found = Style::None;
    for (std::size_t i = findBreak(text, 0); i < text.size(); i = findBreak(text, i)) {
        const std::size_t length = breakLength(text, i);
        const Style style = length == 2 ? Style::CrLf : text[i] == u'\n' ? Style::Lf : Style::Cr;
        if (found != Style::None && found != style)
            return Style::Mixed;
        found = style;
        i += length;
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
