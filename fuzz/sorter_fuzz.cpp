// The rewrite on arbitrary text: it must not crash or hang, and these must hold for every input:
// - a text that is not rewritten is unchanged;
// - every line that is not a unit line keeps its text and its order: above the block, the fixed
//   lines inside it, the lines between block and summary, and below the summary all but the
//   blank lines removed before a directive;
// - every unit line keeps its content apart from padding and separator, and the block's runs
//   come out in ascending key order;
// - a memory manager named by the first unit line stays there;
// - the counts add up to the number of unit lines;
// - a package gets no summary and loses no line;
// - a second run changes nothing;
// - on a well-formed block followed by a blank gap and a directive, the result equals the
//   reference rewrite, an adjacent-exchange sort.
// An input whose first byte is 1 is fed, without that byte, as a package: after a `package`
// line, so that every seed has a package twin one mutation away.
//
// A single long name pads every unit line to its column, so a small input can make a result of
// millions of characters. Under the sanitizers every pass over such a result costs seconds: the
// checks that read the result line by line, and the second run, are made on results up to
// `thoroughLimit` characters only. Larger results are still made and checked line by line where
// they keep the input's lines.

#include "common/asciicase.h"
#include "platform/utf.h"
#include "sorter/pascalsyntax.h"
#include "sorter/sorter.h"
#include "tests/literal_sorter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t thoroughLimit = std::size_t(1) << 20;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A unit line's content without its padding and separators: blanks, commas and semicolons go.
std::u16string content(std::u16string_view line)
{
    std::u16string result;
    for (const char16_t c : line) {
        if (!objpascal::isBlank(c) && c != u',' && c != u';')
            result.push_back(c);
    }
    return result;
}

// Whether the block is the shape the reference rewrite was written for: unit lines only, each with
// a key the padding cannot change, "," after all but the last and ";" there, and only blank lines
// between the summary and the directive.
bool wellFormed(const ProjectText &before, const SortReport &report)
{
    if (!report.fixedLines.empty() || !report.directiveFound || report.summaryInserted
        || report.summaryAt != report.last + 1)
        return false;
    for (std::ptrdiff_t i = report.summaryAt + 1;
         before.lineView(i).find(u"$R") == std::u16string_view::npos; ++i) {
        if (!objpascal::isBlankLine(before.lineView(i)))
            return false;
    }
    for (std::ptrdiff_t i = 0; i < report.first; ++i) {
        if (before.lineView(i).find(u" in ") != std::u16string_view::npos)
            return false; // the reference rewrite would take this line for the block's start
    }
    for (std::ptrdiff_t k = report.first; k <= report.last; ++k) {
        const std::u16string_view line = before.lineView(k);
        const std::size_t marker = line.find(u" in ");
        const std::size_t apostrophe = line.find(u'\'');
        const std::size_t semicolon = line.find(u';');
        if (apostrophe < marker || line.back() != (k == report.last ? u';' : u',')
            || semicolon < line.size() - 1 || line.find(u'/') != std::u16string_view::npos)
            return false;
    }
    return true;
}

// Whether the first unit line of `text` names a unit that must stay first.
bool namesMemoryManager(std::u16string_view line)
{
    const std::optional<objpascal::UnitLine> unit = objpascal::parseUnitLine(line);
    if (!unit)
        return false;
    const std::u16string_view name = line.substr(unit->nameStart, unit->nameEnd - unit->nameStart);
    return std::any_of(memoryManagerUnits().begin(), memoryManagerUnits().end(),
                       [name](const std::u16string &kept) {
                           return ascii::equalNoCase<char16_t>(name, kept);
                       });
}

std::size_t characters(const ProjectText &text)
{
    std::size_t count = 0;
    for (std::ptrdiff_t i = 0; i < text.lineCount(); ++i)
        count += text.lineView(i).size();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const bool asPackage = size > 0 && data[0] == 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::u16string input = asPackage ? u"package Fuzz;\r\n" + utf::fromUtf8(bytes.substr(1))
                                           : utf::fromUtf8(bytes);
    const ProjectText before(input);
    const bool package = objpascal::clauseKindOf(before) == objpascal::ClauseKind::Contains;
    ProjectText text = before;
    const SortReport report = SortUsesBlock(text);

    if (report.outcome != SortReport::Outcome::Processed) {
        check(text == before && !report.changed);
        return 0;
    }
    const std::ptrdiff_t first = report.first, last = report.last;
    for (std::ptrdiff_t i = 0; i < first; ++i)
        check(text.lineView(i) == before.lineView(i));
    check(std::size_t(report.customerModules + report.baseModules)
          == std::size_t(last - first + 1) - report.fixedLines.size());
    check(!package || (report.summaryAt < 0 && report.removedLines == 0));
    const bool firstStays = namesMemoryManager(before.lineView(first));
    if (firstStays)
        check(content(text.lineView(first)) == content(before.lineView(first)));
    const bool thorough = characters(text) <= thoroughLimit;

    // Inside the block: fixed lines in place, unit lines the same contents in key order per run.
    std::vector<bool> fixed(std::size_t(last - first + 1));
    for (const std::ptrdiff_t i : report.fixedLines) {
        check(i > first && i < last && text.lineView(i) == before.lineView(i));
        fixed[std::size_t(i - first)] = true;
    }
    std::vector<std::u16string> contentBefore, contentAfter;
    std::u16string previousKey;
    for (std::ptrdiff_t i = first; i <= last && thorough; ++i) {
        if (fixed[std::size_t(i - first)]) {
            previousKey = {};
            continue;
        }
        contentBefore.push_back(content(before.lineView(i)));
        contentAfter.push_back(content(text.lineView(i)));
        const std::u16string_view laid = text.lineView(i);
        check(laid.empty() || !objpascal::isBlank(laid.back()));
        // A key spanning the padding or the separator is taken from a line not kept here.
        const std::u16string key = UnitFileKey(laid);
        if (laid.find(u'\'') < laid.find(u" in ")
            || key.find_first_of(u",;") != std::u16string_view::npos)
            continue;
        check(!(key < previousKey));
        previousKey = i == first && firstStays ? std::u16string() : key;
    }
    std::sort(contentBefore.begin(), contentBefore.end());
    std::sort(contentAfter.begin(), contentAfter.end());
    check(contentBefore == contentAfter);

    // Between the block and the summary nothing changes; below it only blank lines go, and only
    // when a directive follows.
    const std::ptrdiff_t summaryAt = report.summaryAt;
    const std::ptrdiff_t end = summaryAt < 0 ? before.lineCount() : summaryAt;
    for (std::ptrdiff_t i = last + 1; i < end; ++i)
        check(text.lineView(i) == before.lineView(i));
    if (summaryAt >= 0) {
        check(isSummaryLine(text.lineView(summaryAt)));
        std::ptrdiff_t from = summaryAt + (report.summaryInserted ? 0 : 1);
        std::ptrdiff_t to = summaryAt + 1;
        std::ptrdiff_t removed = 0;
        for (; from < before.lineCount(); ++from) {
            if (to < text.lineCount() && text.lineView(to) == before.lineView(from)) {
                ++to;
                continue;
            }
            check(objpascal::isBlankLine(before.lineView(from)));
            ++removed;
        }
        check(to >= text.lineCount());
        check(removed == report.removedLines && (removed == 0 || report.directiveFound));
    }

    if (!thorough)
        return 0;
    ProjectText again = text;
    const SortReport second = SortUsesBlock(again);
    check(again == text && !second.changed);

    // The quadratic reference rewrite only on small inputs, and where no memory manager stays
    // first.
    if (size <= 8192 && !firstStays && wellFormed(before, report)) {
        ProjectText literal = before;
        literalSortUsesBlock(literal);
        check(literal == text);
    }
    return 0;
}
