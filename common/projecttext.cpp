#include "common/projecttext.h"

#include "common/linebreaks.h"

#include <algorithm>
#include <functional>

namespace {

// Characters no buffer is laid out afresh or let go for: below this, the copy costs more than the
// room it frees.
constexpr std::size_t slack = 4096;

constexpr std::size_t index(std::ptrdiff_t i)
{
    return static_cast<std::size_t>(i);
}

} // namespace

ProjectText::ProjectText(std::u16string text)
{
    adopt(std::move(text));
}

ProjectText::ProjectText(const ProjectText &other)
{
    adoptLines(other.m_lines);
}

ProjectText &ProjectText::operator=(const ProjectText &other)
{
    if (this != &other)
        adoptLines(other.m_lines);
    return *this;
}

void ProjectText::adopt(std::u16string source)
{
    std::deque<std::u16string> buffers;
    buffers.push_back(std::move(source));
    const std::u16string_view text(buffers.front());
    // One pass over the text: the list grows as it goes, which costs less than counting first.
    std::vector<std::u16string_view> lines;
    linebreaks::forEachLine(text, [&lines](std::u16string_view line) { lines.push_back(line); });
    m_source = std::move(buffers);
    m_blocks.clear();
    m_blockSize = m_blockUsed = 0;
    m_sourceChars = text.size();
    m_storedChars = 0;
    m_lines = std::move(lines);
}

void ProjectText::adoptLines(const std::vector<std::u16string_view> &lines)
{
    // The lines back to back in one new buffer: a line that holds a break stays one line. The
    // old buffers go only at the end, as `lines` may point into them.
    std::size_t size = 0;
    for (const std::u16string_view line : lines)
        size += line.size();
    std::deque<std::u16string> buffers(1);
    std::u16string &all = buffers.front();
    all.reserve(size);
    for (const std::u16string_view line : lines)
        all.append(line);
    std::vector<std::u16string_view> views;
    views.reserve(lines.size());
    std::size_t at = 0;
    for (const std::u16string_view line : lines) {
        views.push_back(std::u16string_view(all).substr(at, line.size()));
        at += line.size();
    }
    m_source = std::move(buffers);
    m_blocks.clear();
    m_blockSize = m_blockUsed = 0;
    m_sourceChars = size;
    m_storedChars = 0;
    m_lines = std::move(views);
}

std::u16string ProjectText::text() const
{
    std::size_t size = 2 * (m_lines.size() - 1);
    for (const std::u16string_view line : m_lines)
        size += line.size();
    std::u16string text;
    text.reserve(size);
    bool firstLine = true;
    for (const std::u16string_view line : m_lines) {
        if (!firstLine)
            text.append(u"\r\n");
        firstLine = false;
        text.append(line);
    }
    return text;
}

std::ptrdiff_t ProjectText::lineCount() const
{
    const auto size = std::ptrdiff_t(m_lines.size());
    return m_lines.back().empty() ? size - 1 : size;
}

std::u16string ProjectText::line(std::ptrdiff_t i) const
{
    return std::u16string(lineView(i));
}

std::u16string_view ProjectText::lineView(std::ptrdiff_t i) const
{
    return i >= 0 && i < std::ptrdiff_t(m_lines.size()) ? m_lines[index(i)] : std::u16string_view();
}

bool ProjectText::hasLine(std::ptrdiff_t i) const
{
    return i >= 0 && i < std::ptrdiff_t(m_lines.size());
}

std::u16string_view ProjectText::store(std::u16string_view line)
{
    // Replaced lines are kept until the text is set again; should they come to outweigh the
    // text itself, the lines are laid out afresh so that memory stays bounded. `line` may be
    // one of them, so it is kept aside first.
    if (storedOutweighsText()) {
        const std::u16string kept(line);
        adoptLines(m_lines);
        return store(kept);
    }
    if (m_blocks.empty() || m_blockSize - m_blockUsed < line.size()) {
        // Each block as large as all stored so far, within bounds: few blocks for many lines,
        // little room left unused for a few.
        m_blockSize =
                std::max(line.size(), std::clamp<std::size_t>(m_storedChars, 1024, 32 * 1024));
        m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(m_blockSize));
        m_blockUsed = 0;
    }
    char16_t *to = m_blocks.back().get() + m_blockUsed;
    std::copy(line.begin(), line.end(), to);
    m_blockUsed += line.size();
    m_storedChars += line.size();
    return { to, line.size() };
}

void ProjectText::replaceLine(std::ptrdiff_t i, std::u16string_view text)
{
    if (i >= 0 && i < std::ptrdiff_t(m_lines.size())) {
        const std::u16string_view stored = store(text);
        m_lines[index(i)] = stored;
    }
}

void ProjectText::replaceLines(std::u16string laid, const std::vector<LinePart> &parts)
{
    if (parts.empty())
        return;
    // Kept as replaced lines are, and laid out afresh with them once they outweigh the text.
    m_storedChars += laid.size();
    const std::u16string_view kept = m_source.emplace_back(std::move(laid));
    for (const LinePart &part : parts) {
        if (part.line >= 0 && part.line < std::ptrdiff_t(m_lines.size()))
            m_lines[index(part.line)] = kept.substr(part.start, part.length);
    }
    if (storedOutweighsText())
        adoptLines(m_lines);
    else
        releaseOldBuffers(kept);
}

bool ProjectText::storedOutweighsText() const
{
    return m_storedChars > 2 * m_sourceChars + slack;
}

void ProjectText::releaseOldBuffers(std::u16string_view laid)
{
    // A rewrite of most lines would otherwise keep the whole old text alive beside the new one:
    // once most of what the other buffers hold is no longer shown, their lines that still are
    // move into one buffer of their own and the old buffers go.
    const auto inLaid = [laid](std::u16string_view line) {
        const std::less<const char16_t *> before;
        return !line.empty() && !before(line.data(), laid.data())
                && before(line.data(), laid.data() + laid.size());
    };
    std::size_t shownElsewhere = 0;
    for (const std::u16string_view line : m_lines)
        shownElsewhere += inLaid(line) ? 0 : line.size();
    const std::size_t heldElsewhere = m_sourceChars + m_storedChars - laid.size();
    if (heldElsewhere - std::min(heldElsewhere, shownElsewhere) <= shownElsewhere + slack)
        return;
    // Erasing at a deque's front leaves its other elements where they are, so the views into
    // `laid` and into the new buffer stay valid.
    std::u16string &rest = m_source.emplace_back();
    rest.reserve(shownElsewhere);
    for (std::u16string_view &line : m_lines) {
        if (inLaid(line))
            continue;
        const std::size_t at = rest.size();
        rest.append(line);
        line = std::u16string_view(rest).substr(at, line.size());
    }
    m_source.erase(m_source.begin(), m_source.end() - 2);
    m_blocks.clear();
    m_blockSize = m_blockUsed = 0;
    m_sourceChars = laid.size() + rest.size();
    m_storedChars = 0;
}

void ProjectText::deleteLines(std::ptrdiff_t i, std::ptrdiff_t count)
{
    const auto size = std::ptrdiff_t(m_lines.size());
    if (i < 0 || count <= 0 || i >= size)
        return;
    const std::ptrdiff_t last = size - 1;
    if (count > last - i) {
        // The run reaches the last line, which has no break of its own to lose.
        m_lines[index(last)] = std::u16string_view();
        count = last - i;
    }
    m_lines.erase(m_lines.begin() + i, m_lines.begin() + i + count);
}

void ProjectText::insertLine(std::ptrdiff_t i, std::u16string_view text)
{
    if (i >= 0 && i <= std::ptrdiff_t(m_lines.size())) {
        const std::u16string_view stored = store(text);
        m_lines.insert(m_lines.begin() + i, stored);
    }
}

bool ProjectText::operator==(const ProjectText &other) const
{
    return std::equal(m_lines.begin(), m_lines.end(), other.m_lines.begin(), other.m_lines.end());
}
