#include "sorter/pascalsyntax.h"

#include "common/asciicase.h"
#include "common/unitscan.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace objpascal {

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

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

// Whether `c` is the first character of what opens a comment, a directive or a string: `{`,
// `'`, `(` or `/`. Most characters of code are not, which this tells at a glance.
constexpr bool mayOpenPiece(char16_t c)
{
    constexpr std::uint64_t below64 =
            (std::uint64_t(1) << u'\'') | (std::uint64_t(1) << u'(') | (std::uint64_t(1) << u'/');
    return c == u'{' || (c < 64 && ((below64 >> c) & 1) != 0);
}

// Whether a comment, a directive or a string opens at `i`.
bool opensPiece(std::u16string_view line, std::size_t i)
{
    const char16_t c = line[i];
    if (c == u'{' || c == u'\'')
        return true;
    const bool pair = i + 1 < line.size()
            && ((c == u'(' && line[i + 1] == u'*') || (c == u'/' && line[i + 1] == u'/'));
    return pair;
}

// The parts of a unit line are separated by blanks and comments. Returns the index after them,
// npos when a directive stands there or a block comment does not close on the line. A `//`
// comment runs to the end of the line; its start is reported in `lineComment`.
std::size_t skipTrivia(std::u16string_view line, std::size_t i, std::size_t *lineComment = nullptr)
{
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == u'\'' || !opensPiece(line, i))
            return i; // code or a string, which would be read to its end only to learn that
        const Piece piece = nextPiece(line, i, OpenComment::None);
        switch (piece.kind) {
        case Piece::Kind::Comment:
            if (!piece.closed)
                return npos;
            i = piece.end;
            break;
        case Piece::Kind::Directive:
            return npos;
        case Piece::Kind::LineComment:
            if (lineComment)
                *lineComment = i;
            return line.size();
        case Piece::Kind::Code:
        case Piece::Kind::String:
            return i;
        }
    }
    return i;
}

// The index after a string closed on this line that starts at `i`, or npos.
std::size_t skipString(std::u16string_view line, std::size_t i)
{
    if (i >= line.size() || line[i] != u'\'')
        return npos;
    const Piece piece = nextPiece(line, i, OpenComment::None);
    return piece.closed ? piece.end : npos;
}

// The rest of a block comment from `i` on: up to its closing `}` or `*)`, or the end of the
// line.
void closeComment(std::u16string_view line, std::size_t i, OpenComment open, Piece &piece)
{
    const std::size_t end =
            open == OpenComment::Brace ? unitscan::find(line, u'}', i) : line.find(u"*)", i);
    if (end == npos) {
        piece.end = line.size();
        piece.leavesOpen = open;
        piece.closed = false;
    } else {
        piece.end = end + (open == OpenComment::Brace ? 1 : 2);
    }
}

} // namespace

Piece nextPiece(std::u16string_view line, std::size_t i, OpenComment open)
{
    const std::size_t size = line.size();
    Piece piece;
    if (open != OpenComment::None) {
        piece.kind = Piece::Kind::Comment;
        closeComment(line, i, open, piece);
        return piece;
    }
    const char16_t c = line[i];
    if (c == u'{') {
        const bool directive = i + 1 < size && line[i + 1] == u'$';
        piece.kind = directive ? Piece::Kind::Directive : Piece::Kind::Comment;
        closeComment(line, i + 1, OpenComment::Brace, piece);
    } else if (c == u'(' && i + 1 < size && line[i + 1] == u'*') {
        const bool directive = i + 2 < size && line[i + 2] == u'$';
        piece.kind = directive ? Piece::Kind::Directive : Piece::Kind::Comment;
        closeComment(line, i + 2, OpenComment::Paren, piece);
    } else if (c == u'/' && i + 1 < size && line[i + 1] == u'/') {
        piece.kind = Piece::Kind::LineComment;
        piece.end = size;
    } else if (c == u'\'') {
        // A doubled apostrophe inside the string is one character of it.
        piece.kind = Piece::Kind::String;
        std::size_t k = unitscan::find(line, u'\'', i + 1);
        while (k != npos && k + 1 < size && line[k + 1] == u'\'')
            k = unitscan::find(line, u'\'', k + 2);
        piece.closed = k != npos;
        piece.end = piece.closed ? k + 1 : size;
    } else {
        std::size_t k = i + 1;
        while (k < size && !(mayOpenPiece(line[k]) && opensPiece(line, k)))
            ++k;
        piece.end = k;
    }
    return piece;
}

namespace {

// The character code `#...` that starts at `i`: the index after it and its value; nothing
// where no digits follow or the value takes more than one UTF-16 code unit.
std::optional<std::pair<std::size_t, char16_t>> characterCode(std::u16string_view line,
                                                              std::size_t i)
{
    const bool hex = i + 1 < line.size() && line[i + 1] == u'$';
    const int base = hex ? 16 : 10;
    std::size_t k = i + (hex ? 2 : 1);
    const std::size_t digits = k;
    std::uint32_t value = 0;
    for (; k < line.size(); ++k) {
        const int digit = ascii::hexDigitValue(line[k]);
        if (digit < 0 || digit >= base)
            break;
        value = value * std::uint32_t(base) + std::uint32_t(digit);
        if (value > 0xFFFF)
            return std::nullopt;
    }
    if (k == digits)
        return std::nullopt;
    return std::pair{ k, char16_t(value) };
}

} // namespace

std::size_t literalEnd(std::u16string_view line, std::size_t i)
{
    while (i < line.size()) {
        if (line[i] == u'\'') {
            const Piece piece = nextPiece(line, i, OpenComment::None);
            if (!piece.closed)
                break;
            i = piece.end;
        } else if (line[i] == u'#') {
            const auto code = characterCode(line, i);
            if (!code)
                break;
            i = code->first;
        } else {
            break;
        }
    }
    return i;
}

std::u16string literalValue(std::u16string_view literal)
{
    std::u16string value;
    for (std::size_t i = 0; i < literal.size();) {
        if (literal[i] == u'#') {
            const auto code = characterCode(literal, i);
            if (!code)
                break; // not of a literal that literalEnd read
            value += code->second;
            i = code->first;
            continue;
        }
        // A quoted string: a doubled apostrophe inside it is one character of it.
        for (++i; i < literal.size(); ++i) {
            if (literal[i] == u'\'') {
                if (i + 1 >= literal.size() || literal[i + 1] != u'\'')
                    break;
                ++i;
            }
            value += literal[i];
        }
        ++i; // the closing apostrophe
    }
    return value;
}

bool isIdentifierStart(char16_t c)
{
    return ascii::isLetter(c) || c == u'_' || (c >= 0x80 && isOtherLetter(c));
}

bool isIdentifierPart(char16_t c)
{
    return isIdentifierStart(c) || isDigit(c);
}

std::size_t unitNameEnd(std::u16string_view line, std::size_t i)
{
    if (i >= line.size() || !isIdentifierStart(line[i]))
        return i;
    for (;;) {
        while (i < line.size() && isIdentifierPart(line[i]))
            ++i;
        if (i + 1 >= line.size() || line[i] != u'.' || !isIdentifierStart(line[i + 1]))
            return i;
        ++i; // the dot, followed by the next part
    }
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

bool isBlankLine(std::u16string_view line)
{
    return std::all_of(line.begin(), line.end(), isBlank);
}

bool isKeyword(std::u16string_view line, std::size_t i, std::u16string_view word)
{
    if (i > line.size() || !ascii::startsWithNoCase(line.substr(i), word))
        return false;
    const bool startsWord = i == 0 || !isIdentifierPart(line[i - 1]);
    const bool endsWord =
            i + word.size() == line.size() || !isIdentifierPart(line[i + word.size()]);
    return startsWord && endsWord;
}

std::optional<UnitLine> parseUnitLine(std::u16string_view line)
{
    UnitLine unit;
    unit.nameStart = skipTrivia(line, 0);
    if (unit.nameStart == npos)
        return std::nullopt;
    unit.nameEnd = unitNameEnd(line, unit.nameStart);
    if (unit.nameEnd == unit.nameStart)
        return std::nullopt;

    // The marker follows the name after blanks and comments, and no " in " comes before it.
    const std::size_t first = unitscan::find(line, unitMarker);
    if (first == npos || first < unit.nameEnd)
        return std::nullopt;
    std::size_t i = skipTrivia(line, unit.nameEnd);
    if (i == npos || i != first + 1)
        return std::nullopt;
    unit.marker = first;

    i = skipTrivia(line, first + unitMarker.size());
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
    // The separator would go right after the last part that is not blank; blanks before a
    // trailing `//` comment stay after it, blanks at the end of the line go.
    unit.slot = lineComment != npos ? lineComment : line.size();
    while (isBlank(line[unit.slot - 1]))
        --unit.slot;
    return unit;
}

} // namespace objpascal
