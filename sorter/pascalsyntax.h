#pragma once

// Object Pascal read only as far as the rewrite needs: which kind of file a text is, where its
// unit clause is, and which of its lines name exactly one unit with its source path. Comments
// are `{ }`, `(* *)` and `//` to the end of the line; those opening with `{$` or `(*$` are
// compiler directives. A string runs between apostrophes, a doubled apostrophe standing for one,
// and ends with its line at the latest. Block comments may span lines; nothing else does.
// nextPiece is the one place that reads comments, directives and strings; everything else here
// is built on it.

#include "common/projecttext.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Not `pascal`, which windows.h defines as a macro.
namespace objpascal {

// What stands between a unit's name and its path on a unit line.
constexpr std::u16string_view unitMarker = u" in ";

// The block comment a line ends inside, and so the next one starts inside.
enum class OpenComment { None, Brace, Paren };

// One piece of a line as the compiler reads it.
struct Piece
{
    enum class Kind {
        Code, // a run of characters none of which opens a comment, a directive or a string
        Comment, // a block comment, or the rest of one that an earlier line opened
        Directive,
        LineComment, // `//` to the end of the line
        String, // apostrophes included
    };
    Kind kind = Kind::Code;
    std::size_t end = 0; // the index after the piece
    // A block comment or directive that the line ends inside: the comment the next line starts
    // inside. A string that the line ends inside is not closed either, but ends with the line.
    OpenComment leavesOpen = OpenComment::None;
    bool closed = true; // false for a string or block comment the line ends inside
};

// The piece of `line` that starts at `i` (below the line's size), `open` being the block comment
// that `i` stands inside.
Piece nextPiece(std::u16string_view line, std::size_t i, OpenComment open);

// Where in a line code characters were found while scanning it.
struct ScanResult
{
    std::size_t at = std::u16string_view::npos; // the character asked for, or npos
    OpenComment open = OpenComment::None; // the comment the scanned part ends inside
};

// Scans `line` from `from` on, starting inside `open`, for the first code character (outside
// comments, directives and strings) at which `stop(line, i)` holds; `stop` sees every code
// character, so it should reject most of them at a glance. Without one, `at` is npos and `open`
// tells whether the line ends inside a block comment.
template<typename Stop>
ScanResult scanCode(std::u16string_view line, std::size_t from, OpenComment open, Stop stop)
{
    std::size_t i = from;
    while (i < line.size()) {
        const Piece piece = nextPiece(line, i, open);
        open = piece.leavesOpen;
        if (piece.kind == Piece::Kind::LineComment)
            break;
        if (piece.kind == Piece::Kind::Code) {
            for (; i < piece.end; ++i) {
                if (stop(line, i))
                    return { i, OpenComment::None };
            }
        }
        i = piece.end;
    }
    return { std::u16string_view::npos, open };
}

// Letters (ASCII, and the letters of the other scripts Delphi accepts in identifiers), digits
// and underscores make up identifiers.
bool isIdentifierStart(char16_t c);
bool isIdentifierPart(char16_t c);

// The index after the dotted unit name that starts at `i`: identifiers joined by dots, each dot
// followed by the next identifier. `i` itself when no identifier starts there.
std::size_t unitNameEnd(std::u16string_view line, std::size_t i);

// Space, tab, vertical tab and form feed.
bool isBlank(char16_t c);
// Whether `line` is empty or holds white space only.
bool isBlankLine(std::u16string_view line);

// Whether `word` (lower-case ASCII) starts at `i` in any letter case, as a whole word.
bool isKeyword(std::u16string_view line, std::size_t i, std::u16string_view word);

// Which clause a text's unit list lives in: programs and libraries list their units in `uses`,
// packages (the first word of the code is `package`, any letter case) in `contains`.
enum class ClauseKind { Uses, Contains };
ClauseKind clauseKindOf(const ProjectText &text);

// The lines from the one holding the clause's keyword (the first `uses` or `contains` in code,
// a whole word in any letter case) to the one holding the first ";" in code after it.
struct Clause
{
    std::ptrdiff_t keywordLine = -1;
    std::size_t keywordEnd = 0; // the index after the keyword on its line
    std::ptrdiff_t endLine = -1;
    std::size_t endAt = 0; // the index of the ";" on its line
    // The comment each line from keywordLine to endLine starts inside.
    std::vector<OpenComment> startsIn;

    bool startsInComment(std::ptrdiff_t line) const
    {
        return startsIn[std::size_t(line - keywordLine)] != OpenComment::None;
    }
};
// The clause of `kind`; none when the keyword is missing or no ";" closes the clause.
std::optional<Clause> findClause(const ProjectText &text, ClauseKind kind);

// Why a clause cannot be read to its end: what stands open where the reading gives up.
struct ClauseTrouble
{
    enum class Kind {
        Comment, // a block comment that is never closed takes the rest of the text
        Directive, // the same of a directive
        String, // a string that its line ends inside, which may take the ";" with it
        NoEnd, // no ";" in code after the keyword
    };
    Kind kind = Kind::NoEnd;
    // 0-based: the line on which what is open opens; for NoEnd, the keyword's line. The
    // reading cannot go on from there.
    std::size_t line = 0;
};
// Why the clause of `kind` cannot be read, when its keyword is there but findClause finds no
// ";" that ends it; nothing when it ends, or when there is no keyword.
std::optional<ClauseTrouble> clauseTrouble(const ProjectText &text, ClauseKind kind);

// A string literal as Delphi joins it: quoted strings and `#` character codes (decimal, or
// hexadecimal after `$`, each of one UTF-16 code unit) side by side with nothing between
// them, `'Old'#39'.pas'` or `#$41'.pas'`. The index after the one that starts at `i`, its
// quoted strings all closed on the line; `i` itself when none starts there.
std::size_t literalEnd(std::u16string_view line, std::size_t i);
// The characters the literal `literal` (all of what literalEnd reads) stands for.
std::u16string literalValue(std::u16string_view literal);

// One `Name in 'path'` entry of the clause, found in code (not in comments or directives):
// on unit lines and on every other line of the clause, the `uses`/`contains` line itself,
// lines with two units, and entries inside conditional branches included.
struct ClauseEntry
{
    std::size_t line = 0; // 0-based index of the line on which the entry's path starts
    std::size_t column = 0; // index of the path literal's first character on that line
    // These show the text's lines, for as long as the text is not changed.
    std::u16string_view name; // the (dotted) unit name as written
    std::u16string_view literal; // the path's literal as written (literalEnd), apostrophes
                                 // and character codes included
    // Of a literal that is one quoted string, its text as it stands in the file between its
    // apostrophes, a doubled apostrophe left doubled; empty for one joined of several parts,
    // whose characters literalValue gives.
    std::u16string_view path;
    bool composed = false; // the literal joins several parts: not one quoted string
    // Something follows the literal that makes it only the first part of the path: a "+", or
    // a string or character code that is not joined to it.
    bool joined = false;
};
// The entries of the text's clause (the one clauseKindOf names) in text order, and why the
// clause cannot be read where it cannot: no entries then, or, for a string that its line ends
// inside, those the clause holds up to the ";" that ends it.
struct ClauseReading
{
    std::vector<ClauseEntry> entries;
    std::optional<ClauseTrouble> trouble;
};
ClauseReading readClause(const ProjectText &text);
// Only the entries: empty when the text has no such clause.
std::vector<ClauseEntry> clauseEntries(const ProjectText &text);

// A line holding exactly one unit with its path: indentation, a dotted unit name, the marker
// " in " (also the line's first " in "), one string, an optional "," or ";", with comments
// around these parts and after the separator, no directive, and no comment left open at
// either end of the line.
struct UnitLine
{
    std::size_t nameStart = 0; // the unit's (dotted) name, without indentation or comments
    std::size_t nameEnd = 0;
    std::size_t marker = 0; // index of the marker " in "
    // Where the separator stands. On a line without one: just after the last character that is
    // not blank, of what stands before a trailing `//` comment or of the whole line.
    std::size_t slot = 0;
    std::size_t separatorLength = 0; // 1 when the line has a separator, else 0
};

// `line` read as a unit line, when it is one. `line` must start outside any comment.
std::optional<UnitLine> parseUnitLine(std::u16string_view line);

} // namespace objpascal
