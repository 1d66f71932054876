#include "sorter/sorter.h"

#include "common/asciicase.h"
#include "common/capacity.h"
#include "common/prefetch.h"
#include "common/unitscan.h"
#include "sorter/pascalsyntax.h"
#include "sorter/summary.h"
#include "sorter/textcase.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>

namespace {

using Index = std::ptrdiff_t;
constexpr std::size_t npos = std::u16string_view::npos;
constexpr std::u16string_view marker = objpascal::unitMarker;
constexpr Index lineBreakLength = summary::lineBreakLength;

// Appends `count` spaces, a piece at a time: a huge name pads every other line by as much.
void appendSpaces(std::u16string &out, std::size_t count)
{
    constexpr std::u16string_view spaces = u"                                                "
                                           u"                ";
    for (; count > spaces.size(); count -= spaces.size())
        out.append(spaces);
    out.append(spaces.substr(0, count));
}

std::size_t trailingBlanks(std::u16string_view text)
{
    std::size_t count = 0;
    while (count < text.size() && objpascal::isBlank(text[text.size() - 1 - count]))
        ++count;
    return count;
}

// ---- The block, its runs and its width ----------------------------------------------------------

// A unit line as the rewrite needs it: 32 bytes in a 64-bit build, so that a block of a hundred
// thousand lines stays within a few megabytes and its passes within the cache. Offsets fit 32 bits
// because SortUsesBlock takes no text of 4 Gi characters or more.
struct Unit
{
    const char16_t *data; // the line as it was; the text is not changed before the end
    std::uint32_t length;
    std::uint32_t line;
    std::uint32_t marker; // index of the marker " in "
    std::uint32_t slot; // where the separator stands, or would
    bool hasSeparator;

    std::u16string_view text() const { return { data, length }; }
    std::size_t separatorLength() const { return hasSeparator ? 1 : 0; }
    std::u16string_view head() const { return text().substr(0, slot); }
    std::u16string_view name() const { return text().substr(0, marker); }
    std::u16string_view rest() const
    {
        constexpr std::size_t in = objpascal::unitMarker.size();
        return text().substr(marker + in, slot - marker - in);
    }
    std::u16string_view tail() const { return text().substr(slot + separatorLength()); }
    std::u16string_view separator() const { return text().substr(slot, separatorLength()); }
};

struct Block
{
    std::vector<Unit> units; // in line order
    bool firstStays = false; // the first unit line is a run of its own
    std::vector<Index> fixedLines;
    std::size_t width = 0; // the widest 1-based marker position
};

// Whether the first unit line names a unit that must be initialised first.
bool namesUnitKeptFirst(const Unit &unit, const SortOptions &options)
{
    const std::optional<objpascal::UnitLine> parts = objpascal::parseUnitLine(unit.text());
    if (!parts)
        return false;
    const std::u16string_view name =
            unit.text().substr(parts->nameStart, parts->nameEnd - parts->nameStart);
    const auto same = [name](const std::u16string &kept) {
        return ascii::equalNoCase<char16_t>(name, kept);
    };
    return std::any_of(memoryManagerUnits().begin(), memoryManagerUnits().end(), same)
            || std::any_of(options.keepFirst.begin(), options.keepFirst.end(), same);
}

// The clause's unit lines, the other lines between the first and the last of them, and the
// width they are laid at.
Block findBlock(const ProjectText &text, const objpascal::Clause &clause,
                const SortOptions &options)
{
    Block block;
    // Room for every line of the clause at once: no list grown twice over and copied.
    block.units.reserve(std::size_t(clause.endLine - clause.keywordLine));
    for (Index i = clause.keywordLine + 1; i <= clause.endLine; ++i) {
        if (clause.startsInComment(i))
            continue;
        const std::u16string_view line = text.lineView(i);
        if (const std::optional<objpascal::UnitLine> parts = objpascal::parseUnitLine(line)) {
            block.units.push_back({ line.data(), std::uint32_t(line.size()), std::uint32_t(i),
                                    std::uint32_t(parts->marker), std::uint32_t(parts->slot),
                                    parts->separatorLength != 0 });
            block.width = std::max(block.width, parts->marker + 1);
        }
    }
    if (block.units.empty())
        return block;
    block.firstStays = namesUnitKeptFirst(block.units.front(), options);
    const Index last = Index(block.units.back().line);
    for (Index i = Index(block.units.front().line), k = 0; i <= last; ++i) {
        if (Index(block.units[std::size_t(k)].line) == i)
            ++k;
        else
            block.fixedLines.push_back(i);
    }
    return block;
}

// The unit line up to its slot re-laid at `width`: the name part before the marker padded with
// spaces to `width`, then "in " and the rest after the marker.
void appendHead(std::u16string &out, const Unit &unit, std::size_t width)
{
    const std::u16string_view name = unit.name();
    out.append(name);
    appendSpaces(out, width > name.size() ? width - name.size() : 0);
    out.append(u"in ");
    out.append(unit.rest());
}

// ---- Keys and order -----------------------------------------------------------------------------

// The key a unit line sorts by: the text between the first apostrophe and the first ".pas" of the
// line as re-laid without its separator (from its start when it has no apostrophe; empty when
// ".pas" is missing or does not come after the apostrophe). That line is its name, the
// padding, "in ", the rest up to the slot and the tail after the separator. Neither the padding
// nor "in " holds an apostrophe or a piece of ".pas", and no ".pas" spans two of these parts
// (the rest ends with an apostrophe, a comment's end or a blank). So the key is found part by
// part, and is a view into the line unless it spans parts (an apostrophe in a comment before the
// marker, or a path without ".pas" and a trailing comment with one): only then is it made, and
// only the key, never the whole re-laid line.
std::u16string_view keyOf(const Unit &unit, std::size_t width, std::deque<std::u16string> &madeKeys)
{
    const std::u16string_view name = unit.name();
    const std::size_t padding = width > name.size() ? width - name.size() : 0;
    const std::u16string_view in = u"in ";
    struct Part
    {
        std::u16string_view text; // empty for the padding
        std::size_t size;
        std::size_t at = 0; // in the re-laid line
    };
    Part parts[] = { { name, name.size() },
                     { {}, padding },
                     { in, in.size() },
                     { unit.rest(), unit.rest().size() },
                     { unit.tail(), unit.tail().size() } };
    for (std::size_t k = 1; k < std::size(parts); ++k)
        parts[k].at = parts[k - 1].at + parts[k - 1].size;
    const auto first = [&parts](std::u16string_view needle) {
        for (const Part &part : parts) {
            const std::size_t at = unitscan::find(part.text, needle);
            if (at != npos)
                return part.at + at;
        }
        return npos;
    };
    const std::size_t apostrophe = first(u"'");
    const std::size_t start = apostrophe == npos ? 0 : apostrophe + 1;
    const std::size_t end = first(u".pas");
    if (end == npos || end <= start)
        return {};
    for (const Part &part : parts) {
        if (start >= part.at && end <= part.at + part.size && !part.text.empty())
            return part.text.substr(start - part.at, end - start);
    }
    std::u16string &key = madeKeys.emplace_back();
    key.reserve(end - start);
    for (const Part &part : parts) {
        const std::size_t from = std::max(start, part.at);
        const std::size_t to = std::min(end, part.at + part.size);
        if (from >= to)
            continue;
        if (part.text.empty())
            appendSpaces(key, to - from);
        else
            key.append(part.text.substr(from - part.at, to - from));
    }
    return key;
}

// For each place of the block's unit lines, the unit that goes there: each run of consecutive
// unit lines sorted on its own, stably, so that lines with equal keys keep their order. The sort
// moves small entries holding the keys themselves: a large block's comparisons then stay within
// one compact array instead of reaching into every unit.
std::vector<std::uint32_t> sortRuns(const Block &block, std::deque<std::u16string> &madeKeys)
{
    struct Entry
    {
        const char16_t *key;
        std::uint32_t keyLength;
        std::uint32_t unit;
    };
    const std::vector<Unit> &units = block.units;
    std::vector<Entry> entries(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const std::u16string_view key = keyOf(units[k], block.width, madeKeys);
        entries[k] = { key.data(), std::uint32_t(key.size()), std::uint32_t(k) };
    }
    std::size_t runStart = 0;
    for (std::size_t k = 1; k <= units.size(); ++k) {
        const bool runGoesOn = k < units.size() && units[k].line == units[k - 1].line + 1
                && !(k == 1 && block.firstStays);
        if (runGoesOn)
            continue;
        // The order of `<` on the views, in about 0.6 of its time: BM_SortUsesBlock on 100,000
        // unit lines takes 93 to 113 ms of CPU with unitscan::less, 168 to 175 ms with `<`.
        std::stable_sort(entries.begin() + Index(runStart), entries.begin() + Index(k),
                         [](const Entry &a, const Entry &b) {
                             return unitscan::less({ a.key, a.keyLength }, { b.key, b.keyLength });
                         });
        runStart = k;
    }
    std::vector<std::uint32_t> order(units.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = entries[k].unit;
    return order;
}

// ---- The re-laid lines --------------------------------------------------------------------------

// The length of `unit` re-laid at `width` with `separator`, without making it.
std::size_t laidLength(const Unit &unit, std::size_t width, std::size_t separator)
{
    const std::size_t name = unit.marker;
    const std::size_t rest = unit.slot - name - marker.size();
    const std::u16string_view tail = unit.tail();
    std::size_t dropped = trailingBlanks(tail);
    if (separator == 0 && dropped == tail.size())
        dropped += trailingBlanks(unit.head());
    return std::max(name, width) + 3 + rest + separator + tail.size() - dropped;
}

void appendLaid(std::u16string &out, const Unit &unit, std::size_t width,
                std::u16string_view separator)
{
    appendHead(out, unit, width);
    out.append(separator);
    out.append(unit.tail());
    out.resize(out.size() - trailingBlanks(out));
}

Index textLength(const ProjectText &text)
{
    Index length = 0;
    Index lines = 0;
    for (Index i = 0; text.hasLine(i); ++i, ++lines)
        length += Index(text.lineView(i).size());
    return length + lineBreakLength * std::max<Index>(0, lines - 1);
}

bool containsBase(std::u16string_view text)
{
    return upperCaseContains(text, u"BASE");
}

SortReport withOutcome(SortReport report, SortReport::Outcome outcome)
{
    report.outcome = outcome;
    return report;
}

// The block's bounds, fixed lines and module counts.
void describeBlock(const Block &block, SortReport &report)
{
    report.first = Index(block.units.front().line);
    report.last = Index(block.units.back().line);
    report.fixedLines = block.fixedLines;
    for (const Unit &unit : block.units) {
        const bool base = containsBase(unit.head()) || containsBase(unit.tail());
        ++(base ? report.baseModules : report.customerModules);
    }
}

// The text's length once every unit line is re-laid without a separator: a lower bound of the
// result, known before the order is.
Index shortestLength(const Block &block, Index lengthBefore)
{
    Index length = lengthBefore;
    for (const Unit &unit : block.units)
        length += Index(laidLength(unit, block.width, 0)) - Index(unit.length);
    return length;
}

// The length of the unit lines re-laid in `order`, each taking the separator of its place.
std::size_t laidSize(const Block &block, const std::vector<std::uint32_t> &order)
{
    std::size_t size = 0;
    for (std::size_t k = 0; k < order.size(); ++k)
        size += laidLength(block.units[order[k]], block.width, block.units[k].separatorLength());
    return size;
}

// The text's length once its unit lines are re-laid into `laid` characters.
Index sortedLength(const Block &block, std::size_t laid, Index lengthBefore)
{
    Index length = lengthBefore + Index(laid);
    for (const Unit &unit : block.units)
        length -= Index(unit.length);
    return length;
}

// Separators belong to places: the unit that lands on a place takes that place's. Only lines
// that differ are replaced.
void rewriteUnitLines(ProjectText &text, const Block &block,
                      const std::vector<std::uint32_t> &order, std::size_t size, SortReport &report)
{
    // Every re-laid line in one buffer of the `size` laidSize gave: a block of many thousand
    // lines costs one allocation.
    std::u16string laid;
    laid.reserve(size);
    std::vector<ProjectText::LinePart> parts;
    parts.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        // The lines are read in their new order, which has nothing to do with where they lie:
        // past the caches, asking for a line some places ahead hides most of the wait for it.
        constexpr std::size_t ahead = 16;
        if (k + ahead < order.size()) {
            const Unit &next = block.units[order[k + ahead]];
            // Its first three cache lines of 64 bytes, 32 code units each.
            for (std::size_t at = 0; at < next.length && at < 96; at += 32)
                prefetchForRead(next.data + at);
        }
        const std::size_t start = laid.size();
        const Unit &place = block.units[k];
        appendLaid(laid, block.units[order[k]], block.width, place.separator());
        if (std::u16string_view(laid).substr(start) == place.text())
            laid.resize(start); // the line stays as it is
        else
            parts.push_back({ Index(place.line), start, laid.size() - start });
    }
    report.changed = report.changed || !parts.empty();
    // Only now is the text changed, keeping the buffer rather than a copy of it: the units'
    // views point into the text, and storing lines may lay it out afresh.
    text.replaceLines(std::move(laid), parts);
}

} // namespace

const std::vector<std::u16string> &memoryManagerUnits()
{
    static const std::vector<std::u16string> units{
        u"ShareMem", u"SimpleShareMem",      u"FastMM4", u"FastMM5", u"ScaleMM2",
        u"BrainMM",  u"mormot.core.fpcx64mm"
    };
    return units;
}

SortReport SortUsesBlock(ProjectText &text)
{
    return SortUsesBlock(text, {});
}

SortReport SortUsesBlock(ProjectText &text, const SortOptions &options)
{
    SortReport report;
    const objpascal::ClauseKind kind = objpascal::clauseKindOf(text);
    report.package = kind == objpascal::ClauseKind::Contains;
    const std::optional<objpascal::Clause> clause = objpascal::findClause(text, kind);
    if (!clause) {
        report.unreadable = objpascal::clauseTrouble(text, kind);
        return report;
    }
    // A unit's offsets are kept in 32 bits; no text that long could become the editor's anyway.
    const Index lengthAsRead = textLength(text);
    if (std::uint64_t(lengthAsRead) > UINT32_MAX)
        return withOutcome(report, SortReport::Outcome::TooLarge);
    Block block = findBlock(text, *clause, options);
    if (block.units.empty())
        return withOutcome(report, SortReport::Outcome::NoUnitLines);
    describeBlock(block, report);

    // The result's length is known before any of it is made: a single huge name would pad
    // every other line of the block to its column. A package gets no summary and loses no gap.
    const summary::Place summary =
            report.package ? summary::Place{} : summary::place(text, clause->endLine);
    const std::u16string summaryText = summaryLine(report.customerModules, report.baseModules);
    const Index lengthBefore =
            lengthAsRead + summary::growth(text, summary, clause->endLine, summaryText);
    if (shortestLength(block, lengthBefore) > options.capacity)
        return withOutcome(report, SortReport::Outcome::TooLarge);
    std::deque<std::u16string> madeKeys;
    const std::vector<std::uint32_t> order = sortRuns(block, madeKeys);
    const std::size_t laid = laidSize(block, order);
    if (sortedLength(block, laid, lengthBefore) > options.capacity)
        return withOutcome(report, SortReport::Outcome::TooLarge);

    rewriteUnitLines(text, block, order, laid, report);
    report.outcome = SortReport::Outcome::Processed;
    if (summary.written) {
        summary::write(text, summary, clause->endLine + 1, summaryText, report);
        summary::removeGap(text, summary, report);
    }
    return report;
}
