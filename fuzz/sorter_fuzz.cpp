// The rewrite on arbitrary text: it must not crash or hang, and these must hold:
// - lines above the block are unchanged, and so is everything from the directive on;
// - the block keeps its number of lines, in ascending ordinal key order;
// - a second run changes nothing where it finds the same block (every rewritten line holds the
//   marker, only the last holds ";") and no key starts inside a padded name part;
// - wherever no mend applies, the result equals the literal adjacent-exchange rewrite.

#include "literal_sorter.h"
#include "sorter.h"
#include "utf.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether a laid-out line's key stays the same however far its name part is padded: it does
// unless the key starts inside the name part (no apostrophe, or one before the marker).
bool keyIgnoresPadding(std::u16string_view line)
{
    const auto at = [&](std::u16string_view needle) {
        const std::size_t found = line.find(needle);
        return found == std::u16string_view::npos ? std::ptrdiff_t(-1) : std::ptrdiff_t(found);
    };
    const std::ptrdiff_t apostrophe = at(u"'");
    const std::ptrdiff_t pas = at(u".pas");
    const std::ptrdiff_t marker = at(u" in ");
    return pas < 0 || (apostrophe >= 0 && pas <= apostrophe)
            || (marker >= 0 && apostrophe > marker);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::u16string input =
            utf::fromUtf8(std::string_view(reinterpret_cast<const char *>(data), size));
    const ProjectText before(input);
    ProjectText text = before;
    const SortReport report = SortUsesBlock(text);

    if (report.outcome != SortReport::Outcome::Sorted) {
        check(text == before);
        return 0;
    }
    const std::ptrdiff_t first = report.first, last = report.last;
    for (std::ptrdiff_t i = 0; i < first; ++i)
        check(text.line(i) == before.line(i));
    // Keys are taken before the final re-lay, so only keys the padding cannot change are compared.
    std::u16string_view previous;
    for (std::ptrdiff_t k = first; k <= last; ++k) {
        if (!keyIgnoresPadding(text.lineView(k)))
            continue;
        const std::u16string_view key = unitFileKeyView(text.lineView(k));
        check(!unitKeyLess(key, previous));
        previous = key;
    }
    if (report.directiveFound) {
        // The directive and all below it moved up by the removed gap, down by an inserted summary.
        const std::ptrdiff_t shift = (report.summaryInserted ? 1 : 0) - report.removedLines;
        const std::ptrdiff_t directive = last + 2;
        check(text.lineCount() == before.lineCount() + shift);
        for (std::ptrdiff_t i = directive; i < text.lineCount(); ++i)
            check(text.line(i) == before.line(i - shift));
    } else {
        check(report.removedLines == 0);
    }

    // A second run finds the same block when every rewritten line still holds the marker and only
    // the last holds ";" (a malformed line can lose its marker to the re-lay).
    bool sameBlock = true;
    for (std::ptrdiff_t k = first; k <= last; ++k) {
        sameBlock = sameBlock && text.lineView(k).find(u" in ") != std::u16string_view::npos
                && (k == last || text.lineView(k).find(u';') == std::u16string_view::npos)
                && keyIgnoresPadding(text.lineView(k));
    }
    if (sameBlock) {
        ProjectText again = text;
        SortUsesBlock(again);
        check(again == text);
    }

    // The literal rewrite differs by design where a mend applies: a block starting on line 0,
    // a directive right below the block, or no directive at all.
    if (first > 0 && report.directiveFound && !report.summaryInserted) {
        ProjectText literal = before;
        literalSortUsesBlock(literal);
        check(literal == text);
    }
    return 0;
}
