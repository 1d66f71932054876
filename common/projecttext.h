#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The editor's text seen as lines, indexed from 0. Lines are separated by line breaks; a text
// that ends with a line break has an empty last line after it, and an empty text is one empty
// line. Every operation addresses the text's own lines and treats an index past the end
// gracefully, so callers never need to check bounds first.
class ProjectText
{
public:
    ProjectText() = default; // the empty text
    // Splits at CR LF, lone LF and lone CR alike (linebreaks.h). The string is kept, not copied.
    explicit ProjectText(std::u16string text);

    // A copy holds the same lines in one buffer of its own; a move keeps the buffers.
    ProjectText(const ProjectText &other);
    ProjectText &operator=(const ProjectText &other);
    ProjectText(ProjectText &&) noexcept = default;
    ProjectText &operator=(ProjectText &&) noexcept = default;
    ~ProjectText() = default;

    // The whole text, lines joined with CR LF.
    std::u16string text() const;

    // Number of lines, not counting an empty last line (so the empty text has 0).
    std::ptrdiff_t lineCount() const;
    // Whether `text` as a ProjectText would count any line (lineCount() > 0), without splitting
    // it: every text but the empty one does, a lone line break included.
    static bool hasLines(std::u16string_view text) { return !text.empty(); }
    // The line without its break; empty for an index past the last line.
    std::u16string line(std::ptrdiff_t i) const;
    // The same as a view, valid until the text is next changed.
    std::u16string_view lineView(std::ptrdiff_t i) const;
    // Whether line i exists: one of the counted lines, or the empty last line after a final
    // line break, which replaceLine can still fill.
    bool hasLine(std::ptrdiff_t i) const;
    // Replaces the characters of line i; nothing past the last line. The empty last line of a
    // text that ends with a line break can be replaced. `text` may be a view into this text.
    void replaceLine(std::ptrdiff_t i, std::u16string_view text);
    // Where a replaced line's characters lie in a buffer handed to replaceLines.
    struct LinePart
    {
        std::ptrdiff_t line;
        std::size_t start;
        std::size_t length;
    };
    // Replaces each part's line, as replaceLine would, with its characters in `laid`, which the
    // text keeps instead of copying it: a rewrite of many lines laid out in one buffer.
    void replaceLines(std::u16string laid, const std::vector<LinePart> &parts);
    // Removes `count` lines from i on with the breaks that end them; of the last line only the
    // characters go. Nothing past the last line.
    void deleteLines(std::ptrdiff_t i, std::ptrdiff_t count);
    // Makes `text` line i, moving line i and those after it down; appends at the end when i is
    // the number of lines held (the empty last line included). `text` may be a view into this
    // text.
    void insertLine(std::ptrdiff_t i, std::u16string_view text);

    // Equal when the lines are, however each text came by them.
    bool operator==(const ProjectText &other) const;

private:
    void adopt(std::u16string source);
    void adoptLines(const std::vector<std::u16string_view> &lines);
    std::u16string_view store(std::u16string_view line);
    bool storedOutweighsText() const;
    void releaseOldBuffers(std::u16string_view laid);

    // The lines are views into the buffers held here: the text as it was given, which is never
    // changed, and blocks that the lines stored by replaceLine and insertLine are appended to.
    // A project of many thousand lines then costs a few allocations instead of one per line.
    // Once a rewrite (replaceLines) leaves most of the older buffers unshown, they give way to
    // its buffer and one holding the lines it left.
    // Neither a deque's elements nor the arrays move when the whole is moved, so the views stay
    // valid. Never empty: the last view is the text after the last break.
    std::deque<std::u16string> m_source; // the text as given, then buffers of replaced lines
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    std::size_t m_blockSize = 0; // of the last block
    std::size_t m_blockUsed = 0;
    std::size_t m_sourceChars = 0;
    std::size_t m_storedChars = 0;
    std::vector<std::u16string_view> m_lines = std::vector<std::u16string_view>(1);
};
