#pragma once

// Object Pascal read only as far as the rewrite needs: where the uses clause is, and which of its
// lines name exactly one unit with its source path. Comments are `{ }`, `(* *)` and `//` to the
// end of the line; those opening with `{$` or `(*$` are compiler directives. A string runs
// between apostrophes, a doubled apostrophe standing for one, and ends with its line at the
// latest. Block comments may span lines; nothing else does.

#include <cstddef>
#include <optional>
#include <string_view>

namespace pascal {

// The block comment a line ends inside, and so the next one starts inside.
enum class OpenComment { None, Brace, Paren };

// Where in a line code characters were found while scanning it.
struct ScanResult
{
    std::size_t at = std::u16string_view::npos; // the character asked for, or npos
    OpenComment open = OpenComment::None; // the comment the scanned part ends inside
};

// Scans `line` from `from` on, starting inside `open`, for the first code character (outside
// comments, directives and strings) that is one of `candidates` and at which `stop(line, i)`
// holds. Without one, `at` is npos and `open` tells whether the line ends inside a block
// comment.
template<typename Stop>
ScanResult scanCode(std::u16string_view line, std::size_t from, OpenComment open,
                    std::u16string_view candidates, Stop stop)
{
    // Most characters are plain code: jump to the next one that opens something or may stop.
    const auto special = [candidates](char16_t c) {
        return c == u'{' || c == u'(' || c == u'/' || c == u'\''
                || candidates.find(c) != std::u16string_view::npos;
    };
    const std::size_t size = line.size();
    std::size_t i = from;
    while (i < size) {
        if (open == OpenComment::Brace) {
            const std::size_t end = line.find(u'}', i);
            if (end == std::u16string_view::npos)
                return { std::u16string_view::npos, open };
            i = end + 1;
            open = OpenComment::None;
            continue;
        }
        if (open == OpenComment::Paren) {
            const std::size_t end = line.find(u"*)", i);
            if (end == std::u16string_view::npos)
                return { std::u16string_view::npos, open };
            i = end + 2;
            open = OpenComment::None;
            continue;
        }
        const char16_t c = line[i];
        if (!special(c)) {
            ++i;
            continue;
        }
        if (c == u'{') {
            open = OpenComment::Brace;
            ++i;
        } else if (c == u'(' && i + 1 < size && line[i + 1] == u'*') {
            open = OpenComment::Paren;
            i += 2;
        } else if (c == u'/' && i + 1 < size && line[i + 1] == u'/') {
            break;
        } else if (c == u'\'') {
            // A doubled apostrophe inside the string is one character of it.
            ++i;
            while (i < size) {
                if (line[i] == u'\'' && !(i + 1 < size && line[i + 1] == u'\''))
                    break;
                i += line[i] == u'\'' ? 2 : 1;
            }
            ++i; // past the closing apostrophe, or the end of the line
        } else if (candidates.find(c) != std::u16string_view::npos && stop(line, i)) {
            return { i, OpenComment::None };
        } else {
            ++i;
        }
    }
    return { std::u16string_view::npos, open }; // a comment opened at the very end stays open
}

// Letters (ASCII, and the letters of the other scripts Delphi accepts in identifiers), digits
// and underscores make up identifiers.
bool isIdentifierStart(char16_t c);
bool isIdentifierPart(char16_t c);

// Space, tab, vertical tab and form feed.
bool isBlank(char16_t c);
// Whether `line` is empty or holds white space only.
bool isBlankLine(std::u16string_view line);

// Whether the keyword `uses` (any letter case, a whole word) starts at `i`.
bool isUsesKeyword(std::u16string_view line, std::size_t i);

// A line holding exactly one unit with its path: indentation, a dotted unit name, the marker
// " in " (also the line's first " in "), one string, an optional "," or ";", with comments
// around these parts and after the separator, no directive, and no comment left open at
// either end of the line.
struct UnitLine
{
    std::size_t marker = 0; // index of the marker " in "
    // Where the separator stands; on a line without one, just before a trailing `//` comment,
    // or the end of the line.
    std::size_t slot = 0;
    std::size_t separatorLength = 0; // 1 when the line has a separator, else 0
};

// `line` read as a unit line, when it is one. `line` must start outside any comment.
std::optional<UnitLine> parseUnitLine(std::u16string_view line);

} // namespace pascal
