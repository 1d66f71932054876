#include "sorter/pascalsyntax.h"

#include "common/asciicase.h"

namespace objpascal {

namespace {

using Index = std::ptrdiff_t;
constexpr std::size_t npos = std::u16string_view::npos;

// The code of a stretch of text, read as words (dotted names), strings and single other
// characters, with blanks, comments and directives skipped.
struct Token
{
    enum class Kind { Name, String, Other };
    Kind kind = Kind::Other;
    Index line = 0;
    std::u16string_view text;
    bool closed = true; // for strings: closed on their line
};

// Calls `visit(token)` for each token of code from line `fromLine` at `fromColumn` (outside any
// comment) up to line `toLine` before `toColumn`, until `visit` returns false.
template<typename Visit>
void forEachToken(const ProjectText &text, Index fromLine, std::size_t fromColumn, Index toLine,
                  std::size_t toColumn, Visit visit)
{
    OpenComment open = OpenComment::None;
    for (Index l = fromLine; l <= toLine && text.hasLine(l); ++l) {
        const std::u16string_view line = text.lineView(l);
        const std::size_t end = l == toLine ? std::min(toColumn, line.size()) : line.size();
        std::size_t i = l == fromLine ? fromColumn : 0;
        while (i < end) {
            const Piece piece = nextPiece(line, i, open);
            open = piece.leavesOpen;
            if (piece.kind == Piece::Kind::String) {
                if (!visit(Token{ Token::Kind::String, l, line.substr(i, piece.end - i),
                                  piece.closed }))
                    return;
            } else if (piece.kind == Piece::Kind::Code) {
                const std::size_t codeEnd = std::min(piece.end, end);
                while (i < codeEnd) {
                    if (isBlank(line[i])) {
                        ++i;
                        continue;
                    }
                    // A name, a number (digits and letters, read as one), or one other character.
                    const bool name = isIdentifierStart(line[i]);
                    std::size_t after = name ? unitNameEnd(line, i) : i + 1;
                    if (!name && isIdentifierPart(line[i])) {
                        while (after < codeEnd && isIdentifierPart(line[after]))
                            ++after;
                    }
                    const Token::Kind kind = name ? Token::Kind::Name : Token::Kind::Other;
                    if (!visit(Token{ kind, l, line.substr(i, after - i) }))
                        return;
                    i = after;
                }
            }
            i = piece.end;
        }
    }
}

} // namespace

ClauseKind clauseKindOf(const ProjectText &text)
{
    ClauseKind kind = ClauseKind::Uses;
    forEachToken(text, 0, 0, text.lineCount(), npos, [&](const Token &token) {
        if (token.kind == Token::Kind::Name && ascii::equalNoCase<char16_t>(token.text, u"package"))
            kind = ClauseKind::Contains;
        return false; // only the first word counts
    });
    return kind;
}

namespace {

// The clause of `kind` as far as it is read: keywordLine below 0 when there is no keyword, and
// endLine below 0 when no ";" ends it.
Clause scanClause(const ProjectText &text, ClauseKind kind)
{
    const std::u16string_view keyword = kind == ClauseKind::Uses ? u"uses" : u"contains";
    const auto isClauseKeyword = [keyword](std::u16string_view line, std::size_t i) {
        return ascii::toLower(line[i]) == keyword[0] && isKeyword(line, i, keyword);
    };
    const auto isSemicolon = [](std::u16string_view line, std::size_t i) {
        return line[i] == u';';
    };
    Clause clause;
    OpenComment open = OpenComment::None;
    const Index count = text.lineCount();
    for (Index i = 0; i < count; ++i) {
        const std::u16string_view line = text.lineView(i);
        std::size_t from = 0;
        if (clause.keywordLine < 0) {
            const ScanResult found = scanCode(line, 0, open, isClauseKeyword);
            if (found.at == npos) {
                open = found.open;
                continue;
            }
            clause.keywordLine = i;
            clause.startsIn.push_back(open);
            open = OpenComment::None;
            from = clause.keywordEnd = found.at + keyword.size();
        } else {
            clause.startsIn.push_back(open);
        }
        const ScanResult end = scanCode(line, from, open, isSemicolon);
        if (end.at != npos) {
            clause.endLine = i;
            clause.endAt = end.at;
            return clause;
        }
        open = end.open;
    }
    return clause;
}

} // namespace

std::optional<Clause> findClause(const ProjectText &text, ClauseKind kind)
{
    Clause clause = scanClause(text, kind);
    if (clause.endLine < 0)
        return std::nullopt; // no clause, or one that never closes
    return clause;
}

std::optional<ClauseTrouble> clauseTrouble(const ProjectText &text, ClauseKind kind)
{
    const Clause clause = scanClause(text, kind);
    if (clause.keywordLine < 0 || clause.endLine >= 0)
        return std::nullopt;
    // Read again piece by piece, to learn where what is left open opens: the first string its
    // line ends inside took the ";" with it, else the comment open at the end took the rest.
    std::optional<ClauseTrouble> comment;
    OpenComment open = OpenComment::None;
    for (Index l = clause.keywordLine; l < text.lineCount(); ++l) {
        const std::u16string_view line = text.lineView(l);
        for (std::size_t i = l == clause.keywordLine ? clause.keywordEnd : 0; i < line.size();) {
            const Piece piece = nextPiece(line, i, open);
            if (piece.kind == Piece::Kind::String && !piece.closed)
                return ClauseTrouble{ ClauseTrouble::Kind::String, std::size_t(l) };
            if (open == OpenComment::None && piece.leavesOpen != OpenComment::None)
                comment = ClauseTrouble{ piece.kind == Piece::Kind::Directive
                                                 ? ClauseTrouble::Kind::Directive
                                                 : ClauseTrouble::Kind::Comment,
                                         std::size_t(l) };
            open = piece.leavesOpen;
            i = piece.end;
        }
    }
    if (open != OpenComment::None && comment)
        return comment;
    return ClauseTrouble{ ClauseTrouble::Kind::NoEnd, std::size_t(clause.keywordLine) };
}

ClauseReading readClause(const ProjectText &text)
{
    ClauseReading reading;
    const ClauseKind kind = clauseKindOf(text);
    const std::optional<Clause> clause = findClause(text, kind);
    if (!clause) {
        reading.trouble = clauseTrouble(text, kind);
        return reading;
    }
    std::vector<ClauseEntry> &entries = reading.entries;
    // Most lines of a clause hold one entry.
    entries.reserve(std::size_t(clause->endLine - clause->keywordLine + 1));
    // A name, the word `in` in any letter case, and a literal whose strings close on its line,
    // with only blanks, comments and directives between them.
    enum class Seen { Nothing, Name, In, Path } seen = Seen::Nothing;
    std::u16string_view name;
    // The path's literal starting with `token`, a closed string or a "#", as an entry; false
    // for a "#" that starts no character code.
    const auto addEntry = [&](const Token &token) {
        const std::u16string_view line = text.lineView(token.line);
        const std::size_t column = std::size_t(token.text.data() - line.data());
        const std::size_t tokenEnd = column + token.text.size();
        const bool string = token.kind == Token::Kind::String;
        // Most paths are one string that nothing joins: the token is all of the literal.
        const std::size_t end = string && (tokenEnd == line.size() || line[tokenEnd] != u'#')
                ? tokenEnd
                : literalEnd(line, column);
        if (end == column)
            return false;
        const bool plain = string && end == tokenEnd;
        ClauseEntry &entry = entries.emplace_back();
        entry.line = std::size_t(token.line);
        entry.column = column;
        entry.name = name;
        entry.literal = line.substr(column, end - column);
        entry.composed = !plain;
        if (plain)
            entry.path = token.text.substr(1, token.text.size() - 2);
        return true;
    };
    // The tokens of a literal of several parts after its first: those on its line that start
    // before its end.
    Index literalLine = -1;
    const char16_t *literalEnds = nullptr;
    forEachToken(
            text, clause->keywordLine, clause->keywordEnd, clause->endLine, clause->endAt,
            [&](const Token &token) {
                if (literalEnds) {
                    if (token.line == literalLine && token.text.data() < literalEnds)
                        return true;
                    literalEnds = nullptr;
                }
                switch (token.kind) {
                case Token::Kind::Name:
                    if (seen == Seen::Name && ascii::equalNoCase<char16_t>(token.text, u"in")) {
                        seen = Seen::In;
                    } else {
                        seen = Seen::Name;
                        name = token.text;
                    }
                    return true;
                case Token::Kind::String:
                    if (!token.closed && !reading.trouble)
                        reading.trouble = ClauseTrouble{ ClauseTrouble::Kind::String,
                                                         std::size_t(token.line) };
                    break;
                case Token::Kind::Other:
                    break;
                }
                const bool string = token.kind == Token::Kind::String;
                const char16_t single = token.text.size() == 1 ? token.text[0] : u'\0';
                const bool startsLiteral = string ? token.closed : single == u'#';
                // After a path's literal, a string or a "#" not joined to it, a "+" or a "^"
                // make it only the first part of a path built of several.
                const bool continues = string || single == u'#' || single == u'+' || single == u'^';
                if (seen == Seen::Path && continues) {
                    entries.back().joined = true;
                    seen = Seen::Nothing;
                } else if (seen == Seen::In && startsLiteral && addEntry(token)) {
                    seen = Seen::Path;
                    if (entries.back().composed) {
                        literalLine = token.line;
                        literalEnds = entries.back().literal.data() + entries.back().literal.size();
                    }
                } else {
                    seen = Seen::Nothing;
                }
                return true;
            });
    return reading;
}

std::vector<ClauseEntry> clauseEntries(const ProjectText &text)
{
    return readClause(text).entries;
}

} // namespace objpascal
