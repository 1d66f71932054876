#include "sorter.h"

#include "platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::u16string_view marker = u" in ";

// Index of the first `needle` in `line`, or -1. A plain loop the compiler can unroll for the
// short constant needles used here: a general search costs several times more per line,
// and every line of the block is searched several times.
inline std::ptrdiff_t find(std::u16string_view line, std::u16string_view needle)
{
    const char16_t *chars = line.data();
    const std::ptrdiff_t last = std::ptrdiff_t(line.size()) - std::ptrdiff_t(needle.size());
    for (std::ptrdiff_t i = 0; i <= last; ++i) {
        if (chars[i] == needle[0] && std::equal(needle.begin() + 1, needle.end(), chars + i + 1))
            return i;
    }
    return -1;
}

std::ptrdiff_t findMarker(std::u16string_view line)
{
    return find(line, marker);
}

bool isUnitLine(std::u16string_view line)
{
    return findMarker(line) >= 0;
}

// The block's first and last line. A match on line 0 counts only when no later line matches,
// which keeps the bounds that established project files have always been sorted with.
struct Bounds
{
    std::ptrdiff_t first = -1;
    std::ptrdiff_t last = -1;
};

Bounds findBlock(const ProjectText &text)
{
    Bounds found;
    bool firstOnLine0 = false;
    bool lastOnLine0 = false;
    const std::ptrdiff_t count = text.lineCount();
    for (std::ptrdiff_t i = 0; i < count && (found.first < 0 || found.last < 0); ++i) {
        const std::u16string_view line = text.lineView(i);
        if (!isUnitLine(line))
            continue;
        const bool ends = line.find(u';') != std::u16string_view::npos;
        if (i == 0) {
            firstOnLine0 = true;
            lastOnLine0 = ends;
            continue;
        }
        if (found.first < 0)
            found.first = i;
        if (ends && found.last < 0)
            found.last = i;
    }
    if (found.first < 0 && firstOnLine0)
        found.first = 0;
    if (found.last < 0 && lastOnLine0)
        found.last = 0;
    return found;
}

bool hasSeparator(std::u16string_view line)
{
    return !line.empty() && (line.back() == u',' || line.back() == u';');
}

// Whether the line, upper-cased by the user's locale, contains "BASE". Upper-casing an ASCII
// line can only map ASCII letters onto B, A, S and E, so those lines skip the locale's mapping.
bool containsBase(std::u16string_view line)
{
    bool ascii = true;
    bool found = false;
    const std::size_t size = line.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = line[i];
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (!found && (c | 0x20) == u'b' && i + 3 < size && (line[i + 1] | 0x20) == u'a'
            && (line[i + 2] | 0x20) == u's' && (line[i + 3] | 0x20) == u'e')
            found = true;
    }
    if (ascii)
        return found;
    return platform::upperCase(line).find(u"BASE") != std::u16string::npos;
}

bool isDirective(std::u16string_view line)
{
    return find(line, u"$R") >= 0;
}

// A block line's place in the sort. The keys live back to back in one buffer: a large block
// costs a few allocations instead of one per line, and the sort's comparisons stay within a
// compact stretch of memory.
struct SortEntry
{
    std::ptrdiff_t keyStart;
    std::ptrdiff_t keyLength;
    std::ptrdiff_t source; // offset of the line from the block's first line
};

} // namespace

std::u16string_view unitFileKeyView(std::u16string_view line)
{
    const std::size_t quote = line.find(u'\'');
    // 1-based, 0 when absent
    const std::ptrdiff_t apostrophe =
            quote == std::u16string_view::npos ? 0 : std::ptrdiff_t(quote) + 1;
    const std::ptrdiff_t pas = find(line, u".pas") + 1;
    const std::ptrdiff_t length = pas - apostrophe - 1;
    return length > 0 ? line.substr(std::size_t(apostrophe), std::size_t(length))
                      : std::u16string_view();
}

std::u16string UnitFileKey(std::u16string_view line)
{
    return std::u16string(unitFileKeyView(line));
}

void appendAligned(std::u16string &out, std::u16string_view line, std::ptrdiff_t width)
{
    const std::ptrdiff_t at = findMarker(line) + 1; // 1-based, 0 when absent
    const std::u16string_view name =
            at > 1 ? line.substr(0, std::size_t(at - 1)) : std::u16string_view();
    // Without a marker the rest starts where it would after a marker at the line's start.
    const std::ptrdiff_t restFrom = at == 0 ? 3 : at + 3;
    const std::u16string_view rest = restFrom < std::ptrdiff_t(line.size())
            ? line.substr(std::size_t(restFrom))
            : std::u16string_view();
    // One resize and plain copies: every block line is laid out three times.
    const std::size_t padding =
            std::size_t(std::max<std::ptrdiff_t>(0, width - std::ptrdiff_t(name.size())));
    const std::size_t at0 = out.size();
    out.resize(at0 + name.size() + padding + 3 + rest.size());
    char16_t *to = out.data() + at0;
    to = std::copy(name.begin(), name.end(), to);
    to = std::fill_n(to, padding, u' ');
    to = std::copy_n(u"in ", 3, to);
    std::copy(rest.begin(), rest.end(), to);
}

std::u16string AlignUnitLine(std::u16string_view line, std::ptrdiff_t width)
{
    std::u16string result;
    appendAligned(result, line, width);
    return result;
}

bool unitKeyLess(std::u16string_view a, std::u16string_view b)
{
    // Keys of one project share long folder prefixes: skip equal runs four units at a time.
    const char16_t *x = a.data();
    const char16_t *y = b.data();
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 4 <= common; i += 4) {
        std::uint64_t wx, wy;
        std::memcpy(&wx, x + i, sizeof wx);
        std::memcpy(&wy, y + i, sizeof wy);
        if (wx != wy)
            break;
    }
    for (; i < common; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i]; // char16_t is unsigned: the ordinal order of code units
    }
    return a.size() < b.size(); // a proper prefix first
}

std::u16string summaryLine(int customerModules, int baseModules)
{
    const std::string line = "{ Total: " + std::to_string(customerModules) + " customer modules, "
            + std::to_string(baseModules) + " base modules }";
    return std::u16string(line.begin(), line.end()); // ASCII only
}

SortReport SortUsesBlock(ProjectText &text)
{
    SortReport report;
    const Bounds bounds = findBlock(text);
    if (bounds.first < 0)
        return report;
    if (bounds.last < bounds.first) {
        report.outcome = SortReport::Outcome::NoBlockEnd;
        report.first = bounds.first;
        return report;
    }
    report.outcome = SortReport::Outcome::Sorted;
    const std::ptrdiff_t first = report.first = bounds.first;
    const std::ptrdiff_t last = report.last = bounds.last;

    // Strip the separators and lay each line out to the width reached so far; the final width
    // is known only at the end, and every line is laid out to it again below.
    const std::ptrdiff_t size = last - first + 1;
    std::vector<SortEntry> order;
    order.reserve(std::size_t(size));
    std::vector<std::ptrdiff_t> widthSoFar; // the width each line was first laid out to
    widthSoFar.reserve(std::size_t(size));
    std::u16string keys;
    std::u16string laid; // one line at a time, reused
    std::ptrdiff_t width = 0;
    for (std::ptrdiff_t b = first; b <= last; ++b) {
        const std::u16string_view line = text.lineView(b);
        if (!isUnitLine(line))
            report.irregular.push_back({ b, -1, IrregularLine::Reason::NoInMarker });
        else if (!hasSeparator(line))
            report.irregular.push_back({ b, -1, IrregularLine::Reason::NoSeparator });
        const std::u16string_view stripped = line.empty() ? line : line.substr(0, line.size() - 1);
        width = std::max(width, findMarker(stripped) + 1);
        laid.resize(0);
        appendAligned(laid, stripped, width);
        const std::u16string_view key = unitFileKeyView(laid);
        order.push_back({ std::ptrdiff_t(keys.size()), std::ptrdiff_t(key.size()), b - first });
        widthSoFar.push_back(width);
        keys.append(key);
    }

    // Stable, so lines with equal keys keep their order, as an adjacent-exchange sort would.
    const std::u16string_view allKeys(keys);
    std::stable_sort(order.begin(), order.end(), [allKeys](const SortEntry &x, const SortEntry &y) {
        return unitKeyLess(allKeys.substr(std::size_t(x.keyStart), std::size_t(x.keyLength)),
                           allKeys.substr(std::size_t(y.keyStart), std::size_t(y.keyLength)));
    });
    std::vector<std::ptrdiff_t> movedTo(static_cast<std::size_t>(size));
    for (std::ptrdiff_t k = 0; k < size; ++k)
        movedTo[std::size_t(order[std::size_t(k)].source)] = first + k;

    // Lay every line out to the final width, count it and give it the separator of its new
    // place. Walking the lines in their old order reads the text front to back; the line laid
    // out again is the one the sort saw.
    std::vector<std::u16string> result(static_cast<std::size_t>(size));
    for (std::ptrdiff_t source = 0; source < size; ++source) {
        const std::u16string_view line = text.lineView(first + source);
        laid.resize(0);
        appendAligned(laid, line.empty() ? line : line.substr(0, line.size() - 1),
                      widthSoFar[std::size_t(source)]);
        std::u16string &final = result[std::size_t(movedTo[std::size_t(source)] - first)];
        final.reserve(laid.size() + width + 1);
        appendAligned(final, laid, width);
        if (containsBase(final))
            ++report.baseModules;
        else
            ++report.customerModules;
    }
    for (std::ptrdiff_t k = 0; k < size; ++k) {
        std::u16string &line = result[std::size_t(k)];
        line.push_back(k == size - 1 ? u';' : u',');
        report.changed = report.changed || line != text.lineView(first + k);
        text.replaceLine(first + k, line);
    }
    for (IrregularLine &irregular : report.irregular)
        irregular.resultLine = movedTo[std::size_t(irregular.sourceLine - first)];

    // The summary takes the line after the block, unless that line is the resource directive.
    const std::u16string summary = summaryLine(report.customerModules, report.baseModules);
    const std::u16string afterBlock = text.line(last + 1);
    if (isDirective(afterBlock)) {
        text.insertLine(last + 1, summary);
        report.summaryInserted = report.changed = true;
    } else {
        text.replaceLine(last + 1, summary); // nothing when the block ends the text
        report.changed = report.changed || text.line(last + 1) != afterBlock;
    }

    // Close the gap up to the resource directive. Without a directive nothing is removed: the
    // lines below are the program's body.
    const std::ptrdiff_t gapStart = last + 2;
    const std::ptrdiff_t count = text.lineCount();
    for (std::ptrdiff_t j = gapStart; j < count; ++j) {
        if (isDirective(text.line(j))) {
            report.directiveFound = true;
            report.removedLines = j - gapStart;
            text.deleteLines(gapStart, report.removedLines);
            break;
        }
    }
    report.changed = report.changed || report.removedLines > 0;
    return report;
}
