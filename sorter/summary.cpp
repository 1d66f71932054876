/*
 * Formats and recognises the one-line comment holding the two module counts, and puts it after a
 * clause. The work is planned before it is done: place only reads the text and records its
 * decision, and growth prices that plan, so a caller can turn down a result while the text is
 * still untouched. Then write and removeGap carry the plan out, in that order. The plan's line
 * indices are those of the text before write, so growth must run before it.
 */
#include "sorter/summary.h"

#include "sorter/pascalsyntax.h"

#include <string>

namespace {

constexpr std::u16string_view summaryHead = u"{ Total: ";
using Index = std::ptrdiff_t;
constexpr std::size_t npos = std::u16string_view::npos;

} // namespace

std::u16string summaryLine(int customerModules, int baseModules)
{
    const auto number = [](int value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    return std::u16string(summaryHead) + number(customerModules) + u" customer modules, "
            + number(baseModules) + u" base modules }";
}

bool isSummaryLine(std::u16string_view line)
{
    // "{ Total: N customer modules, N base modules }", possibly indented.
    std::size_t i = 0;
    while (i < line.size() && objpascal::isBlank(line[i]))
        ++i;
    // Both lambdas move the shared cursor i past what they match, so the chain in the return must
    // name the pieces in their written order.
    const auto literal = [&](std::u16string_view text) {
        if (line.substr(i, text.size()) != text)
            return false;
        i += text.size();
        return true;
    };
    const auto number = [&] {
        const std::size_t start = i;
        while (i < line.size() && line[i] >= u'0' && line[i] <= u'9')
            ++i;
        return i > start;
    };
    // The last test rejects anything after the closing brace, even a blank.
    return literal(summaryHead) && number() && literal(u" customer modules, ") && number()
            && literal(u" base modules }") && i == line.size();
}

namespace summary {

Place place(const ProjectText &text, Index endLine)
{
    Place summary;
    const Index at = endLine + 1;
    if (!text.hasLine(at))
        return summary;
    summary.written = true;
    const std::u16string_view after = text.lineView(at);
    summary.inserted = !objpascal::isBlankLine(after) && !isSummaryLine(after);
    const Index count = text.lineCount();
    // A line that is to be replaced is skipped, while one that stays below an inserted summary may
    // itself hold the directive.
    for (Index j = summary.inserted ? at : at + 1; j < count; ++j) {
        const std::u16string_view line = text.lineView(j);
        if (line.find(u"$R") != npos) {
            summary.directiveFound = true;
            return summary;
        }
        if (objpascal::isBlankLine(line))
            summary.blankLines.push_back(j);
    }
    summary.blankLines.clear(); // no directive follows: the lines below are the program's body
    return summary;
}

Index growth(const ProjectText &text, const Place &summary, Index endLine,
             const std::u16string &line)
{
    if (!summary.written)
        return 0;
    // With a summary of 45 units replacing an empty line and two empty lines removed, this gives
    // 45 - 0 - 2 - 2 = 41.
    Index grows = Index(line.size());
    grows += summary.inserted ? lineBreakLength : -Index(text.lineView(endLine + 1).size());
    for (const Index blank : summary.blankLines)
        grows -= Index(text.lineView(blank).size()) + lineBreakLength;
    return grows;
}

void write(ProjectText &text, const Place &summary, Index at, const std::u16string &summaryText,
           SortReport &report)
{
    report.summaryAt = at;
    if (summary.inserted) {
        text.insertLine(at, summaryText);
        report.summaryInserted = report.changed = true;
    } else if (text.lineView(at) != summaryText) {
        text.replaceLine(at, summaryText);
        report.changed = true;
    }
}

void removeGap(ProjectText &text, const Place &summary, SortReport &report)
{
    // The blank lines of the gap, from the last up, in runs; an inserted summary moved them down.
    const Index shift = summary.inserted ? 1 : 0;
    const std::vector<Index> &blanks = summary.blankLines;
    for (std::size_t end = blanks.size(); end > 0;) {
        std::size_t start = end - 1;
        while (start > 0 && blanks[start - 1] + 1 == blanks[start])
            --start;
        text.deleteLines(blanks[start] + shift, Index(end - start));
        end = start;
    }
    report.directiveFound = summary.directiveFound;
    report.removedLines = Index(blanks.size());
    report.changed = report.changed || report.removedLines > 0;
}

} // namespace summary
