#pragma once

#include "common/capacity.h"
#include "common/projecttext.h"
#include "sorter/pascalsyntax.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What SortUsesBlock did. Callers are free to ignore it.
struct SortReport
{
    enum class Outcome {
        Processed, // the block was sorted and re-laid, which may leave the text as it was
        NoClause, // no `uses` (`contains` in a package) clause in code: the text is left alone
        NoUnitLines, // the clause names no unit with its path: the text is left alone
        TooLarge, // the result would pass the capacity: the text is left alone
    };
    Outcome outcome = Outcome::NoClause;
    // With NoClause: why a clause whose keyword is there cannot be read to its end.
    std::optional<objpascal::ClauseTrouble> unreadable;
    bool package = false; // a package's text: its clause is `contains`, not `uses`
    std::ptrdiff_t first = -1; // the block's first and last unit line; no line of it moves
    std::ptrdiff_t last = -1;
    int customerModules = 0;
    int baseModules = 0;
    // The summary's line after the rewrite; -1 when none was written (always in a package).
    std::ptrdiff_t summaryAt = -1;
    bool summaryInserted = false; // the summary went above the line after the clause
    bool directiveFound = false; // a line holding "$R" follows the summary
    std::ptrdiff_t removedLines = 0; // blank lines removed between summary and directive
    bool changed = false; // the text differs from what it was
    // The lines from `first` to `last` that are not unit lines, kept as they were, in order.
    std::vector<std::ptrdiff_t> fixedLines;
};

// The units a program must initialise first (memory managers): when the clause's first unit
// line names one, it never moves. Compared without regard to letter case.
const std::vector<std::u16string> &memoryManagerUnits(); // ShareMem, SimpleShareMem, FastMM4,
                                                         // FastMM5, ScaleMM2, BrainMM,
                                                         // mormot.core.fpcx64mm
struct SortOptions
{
    std::vector<std::u16string> keepFirst; // names added to memoryManagerUnits() for one run
    std::ptrdiff_t capacity = MemoCapacity; // the longest result made, in code units
};

// Sorts the project units of a uses clause by source path, aligns " in " on one column,
// rewrites the separators, puts a summary comment counting customer and base modules after the
// clause and removes the blank lines between it and the resource directive. A package's
// `contains` clause is sorted the same way, without the summary and the gap.
//
// On a well-formed clause it gives the reference rewrite's result byte for byte (find the block,
// sort its unit lines, align them, rewrite the separators, write the summary, remove the gap),
// and departs from it on purpose so that nothing but unit lines ever changes:
// - The clause runs from the first `uses` in code (outside comments, directives and strings) to
//   the first ";" in code after it; in a package (the first word of the code is `package`, in
//   any letter case) from the first `contains` instead (see objpascal::findClause). The block is
//   the clause's first to its last unit line (see objpascal::parseUnitLine). A text with no
//   clause, or whose clause holds no unit line, is left unchanged.
// - Lines of the block that are not unit lines (blank lines, comments, directives, units without
//   a path, the `uses` line) stay as they are, where they are; the unit lines between them form
//   runs that are sorted each on its own, stably, by their keys in ordinal order (UTF-16 code
//   units compared as unsigned numbers, a proper prefix first). A line's key is the text
//   between the first apostrophe and the first ".pas" of the line re-laid without its
//   separator (from its start when there is no apostrophe); it is empty when ".pas" is missing
//   or does not come after the apostrophe.
// - When the block's first unit line names a memory manager (memoryManagerUnits(), or a name of
//   options.keepFirst; the unit's name compared with ASCII letters folded), it is a run of its
//   own and never moves; it is still counted and re-laid.
// - Every unit line is re-laid at the widest 1-based marker position of the block: the part
//   before the marker padded with spaces to that width, then "in " and the part after it.
//   Separators belong to positions: a line takes the separator that the line at its new place
//   had, or none. On a line without one, its slot is right after the last character that is not
//   blank before a trailing `//` comment (or of the whole line); the blanks between slot and
//   comment stay after it. A comment after the separator stays after it; trailing blanks are
//   dropped.
// - The summary replaces the line after the clause when that line is blank or an earlier
//   summary, and goes above it otherwise; nothing is written past the end of the text. A
//   package gets none, and loses no line, though the report still counts its modules.
// - Of the lines between the summary and the next line holding "$R", only blank ones are removed,
//   and none when no such line follows.
// - A result longer than options.capacity is not made, nor is one made from a text of 4 Gi
//   characters or more: the text is left unchanged.
// So running it on its own result changes nothing.
SortReport SortUsesBlock(ProjectText &text, const SortOptions &options);
// The same with no names added: SortUsesBlock(text, {}).
SortReport SortUsesBlock(ProjectText &text);

// The summary comment that follows the clause.
std::u16string summaryLine(int customerModules, int baseModules);
// Whether `line` is such a summary, possibly indented.
bool isSummaryLine(std::u16string_view line);
