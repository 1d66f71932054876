#include "sorter.h"

#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::u16string_view marker = u" in ";

// Index of the first `needle` in `line`, or -1. A plain loop the compiler can unroll for the
// short constant needles used here: Qt's general search costs several times more per line,
// and every line of the block is searched several times.
inline qsizetype find(QStringView line, std::u16string_view needle)
{
    const char16_t *chars = line.utf16();
    const qsizetype last = line.size() - qsizetype(needle.size());
    for (qsizetype i = 0; i <= last; ++i) {
        if (chars[i] == needle[0] && std::equal(needle.begin() + 1, needle.end(), chars + i + 1))
            return i;
    }
    return -1;
}

qsizetype findMarker(QStringView line)
{
    return find(line, marker);
}

bool isUnitLine(QStringView line)
{
    return findMarker(line) >= 0;
}

// The block's first and last line. A match on line 0 counts only when no later line matches,
// which keeps the bounds that established project files have always been sorted with.
struct Bounds
{
    qsizetype first = -1;
    qsizetype last = -1;
};

Bounds findBlock(const ProjectText &text)
{
    Bounds found;
    bool firstOnLine0 = false;
    bool lastOnLine0 = false;
    const qsizetype count = text.lineCount();
    for (qsizetype i = 0; i < count && (found.first < 0 || found.last < 0); ++i) {
        const QStringView line = text.lineView(i);
        if (!isUnitLine(line))
            continue;
        const bool ends = line.contains(u';');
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

bool hasSeparator(QStringView line)
{
    return !line.isEmpty() && (line.back() == u',' || line.back() == u';');
}

// Whether the line, upper-cased by the user's locale, contains "BASE". Upper-casing an ASCII
// line can only map ASCII letters onto B, A, S and E, so those lines skip the locale's mapping.
bool containsBase(QStringView line, const QLocale &locale)
{
    bool ascii = true;
    bool found = false;
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = line[i].unicode();
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (!found && (c | 0x20) == u'b' && i + 3 < size && (line[i + 1].unicode() | 0x20) == u'a'
            && (line[i + 2].unicode() | 0x20) == u's' && (line[i + 3].unicode() | 0x20) == u'e')
            found = true;
    }
    if (ascii)
        return found;
    return locale.toUpper(line.toString()).contains(u"BASE");
}

bool isDirective(QStringView line)
{
    return find(line, u"$R") >= 0;
}

// A block line's place in the sort. The keys live back to back in one buffer: a large block
// costs a few allocations instead of one per line, and the sort's comparisons stay within a
// compact stretch of memory.
struct SortEntry
{
    qsizetype keyStart;
    qsizetype keyLength;
    qsizetype source; // offset of the line from the block's first line
};

} // namespace

QStringView unitFileKeyView(QStringView line)
{
    const qsizetype apostrophe = line.indexOf(u'\'') + 1; // 1-based, 0 when absent
    const qsizetype pas = find(line, u".pas") + 1;
    const qsizetype length = pas - apostrophe - 1;
    return length > 0 ? line.sliced(apostrophe, length) : QStringView();
}

QString UnitFileKey(const QString &line)
{
    return unitFileKeyView(line).toString();
}

void appendAligned(QString &out, QStringView line, qsizetype width)
{
    const qsizetype at = findMarker(line) + 1; // 1-based, 0 when absent
    const QStringView name = at > 1 ? line.first(at - 1) : QStringView();
    // Without a marker the rest starts where it would after a marker at the line's start.
    const qsizetype restFrom = at == 0 ? 3 : at + 3;
    const QStringView rest = restFrom < line.size() ? line.sliced(restFrom) : QStringView();
    // One resize and plain copies: every block line is laid out three times, and QString's
    // appends each check capacity and sharing again.
    const qsizetype padding = std::max<qsizetype>(0, width - name.size());
    const qsizetype at0 = out.size();
    out.resize(at0 + name.size() + padding + 3 + rest.size());
    char16_t *to = reinterpret_cast<char16_t *>(out.data()) + at0;
    to = std::copy(name.utf16(), name.utf16() + name.size(), to);
    to = std::fill_n(to, padding, u' ');
    to = std::copy_n(u"in ", 3, to);
    std::copy(rest.utf16(), rest.utf16() + rest.size(), to);
}

QString AlignUnitLine(const QString &line, qsizetype width)
{
    QString result;
    appendAligned(result, line, width);
    return result;
}

bool unitKeyLess(QStringView a, QStringView b)
{
    // Keys of one project share long folder prefixes: skip equal runs four units at a time.
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype i = 0;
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

QString summaryLine(int customerModules, int baseModules)
{
    return QStringLiteral("{ Total: %1 customer modules, %2 base modules }")
            .arg(customerModules)
            .arg(baseModules);
}

static SortReport sortWithoutLimit(ProjectText &text)
{
    SortReport report;
    const Bounds bounds = findBlock(text);
    if (bounds.first < 0)
        return report;
    if (bounds.last < bounds.first) {
        report.outcome = SortReport::Outcome::NoUnitLines;
        report.first = bounds.first;
        return report;
    }
    report.outcome = SortReport::Outcome::Sorted;
    const qsizetype first = report.first = bounds.first;
    const qsizetype last = report.last = bounds.last;

    // Strip the separators and lay each line out to the width reached so far; the final width
    // is known only at the end, and every line is laid out to it again below.
    const qsizetype size = last - first + 1;
    std::vector<SortEntry> order;
    order.reserve(std::size_t(size));
    std::vector<qsizetype> widthSoFar; // the width each line was first laid out to
    widthSoFar.reserve(std::size_t(size));
    std::vector<qsizetype> irregular; // offsets of the lines that are not plain unit lines
    QString keys;
    QString laid; // one line at a time, reused
    qsizetype width = 0;
    for (qsizetype b = first; b <= last; ++b) {
        const QStringView line = text.lineView(b);
        if (!isUnitLine(line) || !hasSeparator(line))
            irregular.push_back(b - first);
        const QStringView stripped = line.isEmpty() ? line : line.chopped(1);
        width = std::max(width, findMarker(stripped) + 1);
        laid.resize(0);
        appendAligned(laid, stripped, width);
        const QStringView key = unitFileKeyView(laid);
        order.push_back({ keys.size(), key.size(), b - first });
        widthSoFar.push_back(width);
        keys.append(key);
    }

    // Stable, so lines with equal keys keep their order, as an adjacent-exchange sort would.
    const QStringView allKeys(keys);
    std::stable_sort(order.begin(), order.end(), [allKeys](const SortEntry &x, const SortEntry &y) {
        return unitKeyLess(allKeys.sliced(x.keyStart, x.keyLength),
                           allKeys.sliced(y.keyStart, y.keyLength));
    });
    std::vector<qsizetype> movedTo(static_cast<std::size_t>(size));
    for (qsizetype k = 0; k < size; ++k)
        movedTo[std::size_t(order[std::size_t(k)].source)] = first + k;

    // Lay every line out to the final width, count it and give it the separator of its new
    // place. Walking the lines in their old order reads the text front to back; the line laid
    // out again is the one the sort saw.
    const QLocale locale = QLocale::system();
    std::vector<QString> result(static_cast<std::size_t>(size));
    for (qsizetype source = 0; source < size; ++source) {
        const QStringView line = text.lineView(first + source);
        laid.resize(0);
        appendAligned(laid, line.isEmpty() ? line : line.chopped(1),
                      widthSoFar[std::size_t(source)]);
        QString &final = result[std::size_t(movedTo[std::size_t(source)] - first)];
        final.reserve(laid.size() + width + 1);
        appendAligned(final, laid, width);
        if (containsBase(final, locale))
            ++report.baseModules;
        else
            ++report.customerModules;
    }
    for (qsizetype k = 0; k < size; ++k) {
        QString &line = result[std::size_t(k)];
        line.append(k == size - 1 ? u';' : u',');
        report.changed = report.changed || line != text.lineView(first + k);
        text.replaceLine(first + k, line);
    }
    for (const qsizetype source : irregular)
        report.fixedLines.push_back(movedTo[std::size_t(source)]);

    // The summary takes the line after the block, unless that line is the resource directive.
    const QString summary = summaryLine(report.customerModules, report.baseModules);
    const QString afterBlock = text.line(last + 1);
    if (isDirective(afterBlock)) {
        text.insertLine(last + 1, summary);
        report.summaryInserted = report.changed = true;
    } else {
        text.replaceLine(last + 1, summary); // nothing when the block ends the text
        report.changed = report.changed || text.line(last + 1) != afterBlock;
    }

    // Close the gap up to the resource directive. Without a directive nothing is removed: the
    // lines below are the program's body.
    const qsizetype gapStart = last + 2;
    const qsizetype count = text.lineCount();
    for (qsizetype j = gapStart; j < count; ++j) {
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

SortReport SortUsesBlock(ProjectText &text)
{
    // Until the rewrite measures its result first: build it, and drop it when it is too long.
    constexpr qsizetype memoCapacity = 16 * 1024 * 1024;
    const ProjectText before = text;
    SortReport report = sortWithoutLimit(text);
    if (report.changed && text.text().size() > memoCapacity) {
        text = before;
        report = SortReport();
        report.outcome = SortReport::Outcome::TooLarge;
    }
    return report;
}
