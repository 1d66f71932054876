#include "tests/literal_sorter.h"

#include "platform/platform.h"

#include <algorithm>
#include <string>

namespace {

using Text = std::u16string;

// 1-based position of `needle` in `line`, 0 when absent.
std::ptrdiff_t pos(std::u16string_view line, std::u16string_view needle)
{
    const std::size_t found = line.find(needle);
    return found == Text::npos ? 0 : std::ptrdiff_t(found) + 1;
}

bool contains(const Text &line, std::u16string_view needle)
{
    return line.find(needle) != Text::npos;
}

// `count` characters from the 0-based `from`, as much as there is.
Text mid(std::u16string_view line, std::ptrdiff_t from, std::ptrdiff_t count = -1)
{
    if (from >= std::ptrdiff_t(line.size()))
        return {};
    return Text(line.substr(std::size_t(from), count < 0 ? Text::npos : std::size_t(count)));
}

bool greater(const Text &a, const Text &b)
{
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

Text number(int n)
{
    const std::string digits = std::to_string(n);
    return Text(digits.begin(), digits.end());
}

} // namespace

std::u16string UnitFileKey(std::u16string_view line)
{
    const std::ptrdiff_t a = pos(line, u"'");
    const std::ptrdiff_t p = pos(line, u".pas");
    return p - a - 1 > 0 ? mid(line, a, p - a - 1) : Text();
}

std::u16string AlignUnitLine(std::u16string_view line, std::ptrdiff_t width)
{
    const std::ptrdiff_t p = pos(line, u" in ");
    Text name = p > 1 ? Text(line.substr(0, std::size_t(p - 1))) : Text();
    const Text rest = p == 0 ? mid(line, 3) : mid(line, p + 3);
    if (std::ptrdiff_t(name.size()) < width)
        name.append(std::size_t(width) - name.size(), u' ');
    return name + u"in " + rest;
}

void literalSortUsesBlock(ProjectText &text)
{
    std::ptrdiff_t s = 0, e = 0, w = 0;
    int c = 0, b = 0;
    const std::ptrdiff_t count = text.lineCount();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (s == 0 && contains(text.line(i), u" in "))
            s = i;
        if (e == 0 && contains(text.line(i), u" in ") && contains(text.line(i), u";"))
            e = i;
    }
    for (std::ptrdiff_t i = s; i <= e; ++i) {
        Text line = text.line(i);
        if (!line.empty())
            line.pop_back();
        text.replaceLine(i, line);
        w = std::max(w, pos(line, u" in "));
        text.replaceLine(i, AlignUnitLine(text.line(i), w));
    }
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (std::ptrdiff_t i = s; i <= e - 1; ++i) {
            const Text a = text.line(i), z = text.line(i + 1);
            if (greater(UnitFileKey(a), UnitFileKey(z))) {
                text.replaceLine(i, z);
                text.replaceLine(i + 1, a);
                exchanged = true;
            }
        }
    }
    for (std::ptrdiff_t i = s; i <= e; ++i) {
        const Text line = AlignUnitLine(text.line(i), w);
        if (contains(platform::upperCase(line), u"BASE"))
            ++b;
        else
            ++c;
        text.replaceLine(i, line + (i == e ? u';' : u','));
    }
    text.replaceLine(e + 1,
                     u"{ Total: " + number(c) + u" customer modules, " + number(b)
                             + u" base modules }");
    while (e + 2 < text.lineCount() && !contains(text.line(e + 2), u"$R"))
        text.deleteLines(e + 2, 1);
}
