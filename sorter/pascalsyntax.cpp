#include "pascalsyntax.h"

#include <algorithm>

namespace pascal {

namespace {

constexpr std::u16string_view marker = u" in ";
constexpr std::size_t npos = std::u16string_view::npos;

bool isAsciiLetter(char16_t c)
{
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Letters beyond ASCII, told apart from the symbols and punctuation near them without a table
// of the whole character database: what a unit name may hold in practice.
bool isOtherLetter(char16_t c)
{
    if (c < 0xC0)
        return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x2000 && c <= 0x2BFF) // punctuation, symbols, arrows, box drawing
        return false;
    if (c >= 0x3000 && c <= 0x303F) // CJK punctuation
        return false;
    if (c >= 0xD800 && c <= 0xDFFF) // surrogates: not single letters
        return false;
    if (c >= 0xE000 && c <= 0xF8FF) // private use
        return false;
    if (c >= 0xFE30 && c <= 0xFE4F) // CJK compatibility forms
        return false;
    if (c >= 0xFF00 && c <= 0xFF20) // full-width punctuation and digits
        return false;
    return c < 0xFFF0;
}

// The parts of a unit line are separated by blanks and comments. Returns the index after them,
// npos when a directive stands there or a block comment does not close on the line. A `//`
// comment runs to the end of the line; its start is reported in `lineComment`.
std::size_t skipTrivia(std::u16string_view line, std::size_t i, std::size_t *lineComment = nullptr)
{
    const std::size_t size = line.size();
    while (i < size) {
        const char16_t c = line[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == u'{') {
            if (i + 1 < size && line[i + 1] == u'$')
                return npos;
            const std::size_t end = line.find(u'}', i + 1);
            if (end == npos)
                return npos;
            i = end + 1;
        } else if (c == u'(' && i + 1 < size && line[i + 1] == u'*') {
            if (i + 2 < size && line[i + 2] == u'$')
                return npos;
            const std::size_t end = line.find(u"*)", i + 2);
            if (end == npos)
                return npos;
            i = end + 2;
        } else if (c == u'/' && i + 1 < size && line[i + 1] == u'/') {
            if (lineComment)
                *lineComment = i;
            return size;
        } else {
            break;
        }
    }
    return i;
}

// The index after a dotted identifier starting at `i`, or npos.
std::size_t skipUnitName(std::u16string_view line, std::size_t i)
{
    for (;;) {
        if (i >= line.size() || !isIdentifierStart(line[i]))
            return npos;
        while (i < line.size() && isIdentifierPart(line[i]))
            ++i;
        if (i + 1 >= line.size() || line[i] != u'.')
            return i;
        ++i; // the dot, followed by the next part
    }
}

// The index after a string closed on this line that starts at `i`, or npos.
std::size_t skipString(std::u16string_view line, std::size_t i)
{
    if (i >= line.size() || line[i] != u'\'')
        return npos;
    for (++i; i < line.size(); ++i) {
        if (line[i] != u'\'')
            continue;
        if (i + 1 < line.size() && line[i + 1] == u'\'')
            ++i; // a doubled apostrophe is one character of the string
        else
            return i + 1;
    }
    return npos;
}

} // namespace

bool isIdentifierStart(char16_t c)
{
    return isAsciiLetter(c) || c == u'_' || (c >= 0x80 && isOtherLetter(c));
}

bool isIdentifierPart(char16_t c)
{
    return isIdentifierStart(c) || isDigit(c);
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

bool isBlankLine(std::u16string_view line)
{
    return std::all_of(line.begin(), line.end(), isBlank);
}

bool isUsesKeyword(std::u16string_view line, std::size_t i)
{
    constexpr std::u16string_view word = u"uses";
    if (i + word.size() > line.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if ((line[i + k] | 0x20) != word[k])
            return false;
    }
    const bool startsWord = i == 0 || !isIdentifierPart(line[i - 1]);
    const bool endsWord =
            i + word.size() == line.size() || !isIdentifierPart(line[i + word.size()]);
    return startsWord && endsWord;
}

std::optional<UnitLine> parseUnitLine(std::u16string_view line)
{
    std::size_t i = skipTrivia(line, 0);
    i = i == npos ? npos : skipUnitName(line, i);
    if (i == npos)
        return std::nullopt;

    // The marker follows the name after blanks and comments, and no " in " comes before it.
    const std::size_t first = line.find(marker);
    if (first == npos || first < i)
        return std::nullopt;
    i = skipTrivia(line, i);
    if (i == npos || i != first + 1)
        return std::nullopt;
    UnitLine unit;
    unit.marker = first;

    i = skipTrivia(line, first + marker.size());
    i = i == npos ? npos : skipString(line, i);
    if (i == npos)
        return std::nullopt;

    std::size_t lineComment = npos;
    i = skipTrivia(line, i, &lineComment);
    if (i == npos)
        return std::nullopt;
    if (i < line.size() && (line[i] == u',' || line[i] == u';')) {
        unit.slot = i;
        unit.separatorLength = 1;
        i = skipTrivia(line, i + 1);
        return i == line.size() ? std::optional(unit) : std::nullopt;
    }
    if (i != line.size())
        return std::nullopt;
    unit.slot = lineComment != npos ? lineComment : line.size();
    return unit;
}

} // namespace pascal
