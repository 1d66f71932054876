#include "cli/linediff.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Index = std::ptrdiff_t;

constexpr Index contextLines = 3;
// Below this many edits the search always finds the shortest diff: every file a person edits.
constexpr Index minimumCostLimit = 4096;

// The whole part of the square root of `n`, bit by bit: without floating point, the program
// needs no maths library, which every start would otherwise load.
Index wholeSquareRoot(std::size_t n)
{
    std::size_t root = 0;
    for (std::size_t step = std::size_t(1) << (std::bit_width(n) / 2); step > 0; step >>= 1) {
        if (root + step <= n / (root + step))
            root += step;
    }
    return Index(root);
}

// The lines of `text`, each with the LF that ends it; the last one may have none.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    lines.reserve(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// Which lines the diff deletes from one side and inserts from the other. The lines left unmarked
// are equal in pairs, in order.
struct Changes
{
    std::vector<char> deleted;
    std::vector<char> inserted;
};

// Myers' search over two sequences of line numbers: each box of the edit graph is split where the
// forward search from its top left corner meets the backward search from its bottom right one,
// until the boxes left hold only deletions or only insertions. Memory: two arrays of the
// furthest x reached on each diagonal, and the boxes still to split.
class EditSearch
{
public:
    EditSearch(const std::vector<Index> &a, const std::vector<Index> &b, Changes &changes);

    void run();

private:
    struct Box
    {
        Index x0, x1, y0, y1;
    };
    struct Point
    {
        Index x, y;
    };

    Point middleSnake(const Box &box);
    Point furthestSplit(const Box &box, Index forwardLow, Index forwardHigh, Index backwardLow,
                        Index backwardHigh) const;

    const std::vector<Index> &m_a;
    const std::vector<Index> &m_b;
    Changes &m_changes;
    // The furthest x reached on diagonal k (x - y == k) is at k + m_offset.
    std::vector<Index> m_forward;
    std::vector<Index> m_backward;
    Index m_offset;
    Index m_costLimit;
};

EditSearch::EditSearch(const std::vector<Index> &a, const std::vector<Index> &b, Changes &changes)
    : m_a(a), m_b(b), m_changes(changes), m_forward(a.size() + b.size() + 3),
      m_backward(a.size() + b.size() + 3), m_offset(Index(b.size()) + 1),
      m_costLimit(std::max(minimumCostLimit, wholeSquareRoot(a.size() + b.size())))
{ }

void EditSearch::run()
{
    std::vector<Box> boxes{ { 0, Index(m_a.size()), 0, Index(m_b.size()) } };
    while (!boxes.empty()) {
        Box box = boxes.back();
        boxes.pop_back();
        while (box.x0 < box.x1 && box.y0 < box.y1 && m_a[box.x0] == m_b[box.y0])
            ++box.x0, ++box.y0;
        while (box.x0 < box.x1 && box.y0 < box.y1 && m_a[box.x1 - 1] == m_b[box.y1 - 1])
            --box.x1, --box.y1;
        if (box.x0 == box.x1) {
            std::fill(m_changes.inserted.begin() + box.y0, m_changes.inserted.begin() + box.y1, 1);
        } else if (box.y0 == box.y1) {
            std::fill(m_changes.deleted.begin() + box.x0, m_changes.deleted.begin() + box.x1, 1);
        } else {
            const Point split = middleSnake(box);
            boxes.push_back({ box.x0, split.x, box.y0, split.y });
            boxes.push_back({ split.x, box.x1, split.y, box.y1 });
        }
    }
}

// A point on a shortest path through `box`, which starts and ends with a difference: where the
// searches from both corners first overlap, each having spent about half the edits.
EditSearch::Point EditSearch::middleSnake(const Box &box)
{
    const auto [x0, x1, y0, y1] = box;
    const Index lowest = x0 - y1;
    const Index highest = x1 - y0;
    const Index forwardStart = x0 - y0;
    const Index backwardStart = x1 - y1;
    // The searches cover diagonals of alternating parity; which one can complete a path of odd
    // length decides which of them looks for the other.
    const bool forwardMeets = ((forwardStart - backwardStart) & 1) != 0;
    Index *forward = m_forward.data() + m_offset;
    Index *backward = m_backward.data() + m_offset;
    forward[forwardStart] = x0;
    backward[backwardStart] = x1;
    Index forwardLow = forwardStart, forwardHigh = forwardStart;
    Index backwardLow = backwardStart, backwardHigh = backwardStart;
    for (Index cost = 1;; ++cost) {
        // Each step widens a search by a diagonal on either side while the box allows; the
        // diagonal just outside gets a value that never wins.
        if (forwardLow > lowest)
            forward[--forwardLow - 1] = -1;
        else
            ++forwardLow;
        if (forwardHigh < highest)
            forward[++forwardHigh + 1] = -1;
        else
            --forwardHigh;
        for (Index k = forwardHigh; k >= forwardLow; k -= 2) {
            Index x = std::max(forward[k - 1] + 1, forward[k + 1]);
            Index y = x - k;
            while (x < x1 && y < y1 && m_a[x] == m_b[y])
                ++x, ++y;
            forward[k] = x;
            if (forwardMeets && backwardLow <= k && k <= backwardHigh && backward[k] <= x)
                return { x, y };
        }

        if (backwardLow > lowest)
            backward[--backwardLow - 1] = std::numeric_limits<Index>::max();
        else
            ++backwardLow;
        if (backwardHigh < highest)
            backward[++backwardHigh + 1] = std::numeric_limits<Index>::max();
        else
            --backwardHigh;
        for (Index k = backwardHigh; k >= backwardLow; k -= 2) {
            Index x = std::min(backward[k - 1], backward[k + 1] - 1);
            Index y = x - k;
            while (x > x0 && y > y0 && m_a[x - 1] == m_b[y - 1])
                --x, --y;
            backward[k] = x;
            if (!forwardMeets && forwardLow <= k && k <= forwardHigh && x <= forward[k])
                return { x, y };
        }

        if (cost >= m_costLimit)
            return furthestSplit(box, forwardLow, forwardHigh, backwardLow, backwardHigh);
    }
}

// When the searches are too expensive to finish: the point, inside the box, that either search
// got furthest from its own corner. Either is a valid split, merely not a shortest one; and
// neither is a corner, since a search that reached the far corner would have met the other.
EditSearch::Point EditSearch::furthestSplit(const Box &box, Index forwardLow, Index forwardHigh,
                                            Index backwardLow, Index backwardHigh) const
{
    const Index *forward = m_forward.data() + m_offset;
    const Index *backward = m_backward.data() + m_offset;
    Point ahead{ box.x0, box.y0 };
    for (Index k = forwardHigh; k >= forwardLow; k -= 2) {
        Index x = std::min(forward[k], box.x1);
        Index y = x - k;
        if (y > box.y1)
            x = box.y1 + k, y = box.y1;
        if (x + y > ahead.x + ahead.y)
            ahead = { x, y };
    }
    Point behind{ box.x1, box.y1 };
    for (Index k = backwardHigh; k >= backwardLow; k -= 2) {
        Index x = std::max(backward[k], box.x0);
        Index y = x - k;
        if (y < box.y0)
            x = box.y0 + k, y = box.y0;
        if (x + y < behind.x + behind.y)
            behind = { x, y };
    }
    const Index forwardGain = ahead.x + ahead.y - box.x0 - box.y0;
    const Index backwardGain = box.x1 + box.y1 - behind.x - behind.y;
    return forwardGain >= backwardGain ? ahead : behind;
}

// Gives equal lines equal numbers, from 0 up, and notes on which sides each was seen. Open
// addressing over the lines' hashes: one array of slots, no allocation per line.
class LineNumbering
{
public:
    enum Side : unsigned char { InA = 1, InB = 2, InBoth = InA | InB };

    explicit LineNumbering(std::size_t lines) : m_slots(std::bit_ceil(2 * lines + 2), noLine)
    {
        m_lines.reserve(lines);
        m_sides.reserve(lines);
    }

    Index number(std::string_view line, Side side)
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = std::hash<std::string_view>()(line) & mask;;
             slot = (slot + 1) & mask) {
            Index &number = m_slots[slot];
            if (number == noLine) {
                number = Index(m_lines.size());
                m_lines.push_back(line);
                m_sides.push_back(side);
                return number;
            }
            if (m_lines[std::size_t(number)] == line) {
                m_sides[std::size_t(number)] |= side;
                return number;
            }
        }
    }

    bool onBothSides(Index number) const { return m_sides[std::size_t(number)] == InBoth; }

private:
    static constexpr Index noLine = -1;
    std::vector<Index> m_slots;
    std::vector<std::string_view> m_lines; // by number
    std::vector<unsigned char> m_sides; // by number
};

std::vector<Index> numberLines(LineNumbering &numbering, const std::vector<std::string_view> &lines,
                               Index begin, Index end, LineNumbering::Side side)
{
    std::vector<Index> numbers;
    numbers.reserve(std::size_t(end - begin));
    for (Index i = begin; i < end; ++i)
        numbers.push_back(numbering.number(lines[std::size_t(i)], side));
    return numbers;
}

// The lines of one side that the search looks at: their numbers, and where they stand.
struct SearchedLines
{
    std::vector<Index> numbers;
    std::vector<Index> places;
};

// Keeps the lines seen on both sides for the search and marks the others changed; `numbers`
// are those of the lines from `begin` on.
SearchedLines keepShared(const LineNumbering &numbering, const std::vector<Index> &numbers,
                         Index begin, std::vector<char> &changed)
{
    SearchedLines kept;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbering.onBothSides(numbers[i])) {
            kept.numbers.push_back(numbers[i]);
            kept.places.push_back(begin + Index(i));
        } else {
            changed[std::size_t(begin) + i] = 1;
        }
    }
    return kept;
}

// The changes between two lists of lines: the search runs over the lines between the ones both
// begin and end with, less those found on one side only, and its answer is mapped back.
Changes compareLines(const std::vector<std::string_view> &a, const std::vector<std::string_view> &b)
{
    Index begin = 0;
    Index aEnd = Index(a.size()), bEnd = Index(b.size());
    while (begin < aEnd && begin < bEnd && a[std::size_t(begin)] == b[std::size_t(begin)])
        ++begin;
    while (aEnd > begin && bEnd > begin && a[std::size_t(aEnd - 1)] == b[std::size_t(bEnd - 1)])
        --aEnd, --bEnd;

    LineNumbering numbering(std::size_t(aEnd - begin + bEnd - begin));
    const std::vector<Index> aNumbers = numberLines(numbering, a, begin, aEnd, LineNumbering::InA);
    const std::vector<Index> bNumbers = numberLines(numbering, b, begin, bEnd, LineNumbering::InB);
    Changes changes{ std::vector<char>(a.size()), std::vector<char>(b.size()) };
    const SearchedLines aSearched = keepShared(numbering, aNumbers, begin, changes.deleted);
    const SearchedLines bSearched = keepShared(numbering, bNumbers, begin, changes.inserted);

    Changes found{ std::vector<char>(aSearched.numbers.size()),
                   std::vector<char>(bSearched.numbers.size()) };
    EditSearch(aSearched.numbers, bSearched.numbers, found).run();
    for (std::size_t i = 0; i < found.deleted.size(); ++i)
        changes.deleted[std::size_t(aSearched.places[i])] |= found.deleted[i];
    for (std::size_t j = 0; j < found.inserted.size(); ++j)
        changes.inserted[std::size_t(bSearched.places[j])] |= found.inserted[j];
    return changes;
}

// The label as both tools read it: as it is, or in C quotes when a byte in it would end the name
// or the line.
std::string headerName(std::string_view label)
{
    const auto needsQuotes = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f || c == '"' || c == '\\';
    };
    if (std::none_of(label.begin(), label.end(), needsQuotes))
        return std::string(label);
    std::string quoted = "\"";
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (byte < ' ' || byte == 0x7f) {
            quoted += '\\';
            quoted += char('0' + (byte >> 6));
            quoted += char('0' + ((byte >> 3) & 7));
            quoted += char('0' + (byte & 7));
        } else {
            quoted += c;
        }
    }
    return quoted += '"';
}

// A run of changed lines: before's [a0, a1) is replaced by after's [b0, b1).
struct Block
{
    Index a0, a1, b0, b1;
};

std::vector<Block> changedBlocks(const Changes &changes)
{
    const Index aSize = Index(changes.deleted.size());
    const Index bSize = Index(changes.inserted.size());
    std::vector<Block> blocks;
    Index i = 0, j = 0;
    while (i < aSize || j < bSize) {
        if (i < aSize && j < bSize && !changes.deleted[std::size_t(i)]
            && !changes.inserted[std::size_t(j)]) {
            ++i, ++j;
            continue;
        }
        Block block{ i, i, j, j };
        while (block.a1 < aSize && changes.deleted[std::size_t(block.a1)])
            ++block.a1;
        while (block.b1 < bSize && changes.inserted[std::size_t(block.b1)])
            ++block.b1;
        blocks.push_back(block);
        i = block.a1;
        j = block.b1;
    }
    return blocks;
}

// "start,count" of a hunk's range; an empty range names the line before it, as diff does.
std::string hunkRange(Index start, Index count)
{
    if (count == 1)
        return std::to_string(start + 1);
    return std::to_string(count == 0 ? start : start + 1) + ',' + std::to_string(count);
}

// The diff's text, or only its length: written once to count and once for real, the text is
// allocated once, at its final size.
class Output
{
public:
    explicit Output(std::string *text = nullptr) : m_text(text) { }

    void add(std::string_view part)
    {
        if (m_text)
            m_text->append(part);
        else
            m_size += part.size();
    }
    std::size_t size() const { return m_size; }

private:
    std::string *m_text;
    std::size_t m_size = 0;
};

void addLines(Output &out, std::string_view prefix, const std::vector<std::string_view> &lines,
              Index from, Index to)
{
    for (Index i = from; i < to; ++i) {
        const std::string_view line = lines[std::size_t(i)];
        out.add(prefix);
        out.add(line);
        if (line.back() != '\n')
            out.add("\n\\ No newline at end of file\n");
    }
}

// The hunk made of blocks [first, last]: the blocks, the lines between them, and up to three
// lines of context on either side.
void addHunk(Output &out, const std::vector<std::string_view> &a,
             const std::vector<std::string_view> &b, const Block *first, const Block *last)
{
    const Index a0 = std::max<Index>(0, first->a0 - contextLines);
    const Index a1 = std::min(Index(a.size()), last->a1 + contextLines);
    const Index b0 = first->b0 - (first->a0 - a0);
    const Index b1 = last->b1 + (a1 - last->a1);
    out.add("@@ -" + hunkRange(a0, a1 - a0) + " +" + hunkRange(b0, b1 - b0) + " @@\n");
    addLines(out, " ", a, a0, first->a0);
    for (const Block *block = first; block <= last; ++block) {
        addLines(out, "-", a, block->a0, block->a1);
        addLines(out, "+", b, block->b0, block->b1);
        addLines(out, " ", a, block->a1, block == last ? a1 : (block + 1)->a0);
    }
}

// Blocks closer than twice the context share a hunk.
void addDiff(Output &out, const std::string &name, const std::vector<std::string_view> &a,
             const std::vector<std::string_view> &b, const std::vector<Block> &blocks)
{
    out.add("--- " + name + "\n+++ " + name + "\n");
    for (auto first = blocks.begin(); first != blocks.end();) {
        auto last = first;
        while (last + 1 != blocks.end() && (last + 1)->a0 - last->a1 <= 2 * contextLines)
            ++last;
        addHunk(out, a, b, &*first, &*last);
        first = last + 1;
    }
}

} // namespace

std::string lineDiff(std::string_view label, std::string_view before, std::string_view after)
{
    if (before == after)
        return {};
    const std::vector<std::string_view> a = splitLines(before);
    const std::vector<std::string_view> b = splitLines(after);
    const std::vector<Block> blocks = changedBlocks(compareLines(a, b));
    const std::string name = headerName(label);
    Output counter;
    addDiff(counter, name, a, b, blocks);
    std::string text;
    text.reserve(counter.size());
    Output writer(&text);
    addDiff(writer, name, a, b, blocks);
    return text;
}
