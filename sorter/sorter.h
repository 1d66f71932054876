#pragma once

#include "projecttext.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A line of the uses block that is not of the form `Name in 'path.pas' {Form},`. The rewrite
// re-lays such lines by the same rules as unit lines, which is rarely what their author meant,
// so callers point them out before the result is saved.
struct IrregularLine
{
    enum class Reason {
        NoInMarker, // no " in ": a comment, a directive, a plain unit name
        NoSeparator, // the last character is neither "," nor ";" (a trailing blank, a comment)
    };
    std::ptrdiff_t sourceLine = -1; // index in the text before the rewrite
    std::ptrdiff_t resultLine = -1; // index of the same line after it
    Reason reason = Reason::NoInMarker;
};

// What SortUsesBlock did. Callers are free to ignore it.
struct SortReport
{
    enum class Outcome {
        Sorted, // the block was rewritten (which may leave the text as it was)
        NoBlock, // no line contains " in ": the text is left alone
        NoBlockEnd, // no line from the block's start on holds both " in " and ";": left alone
    };
    Outcome outcome = Outcome::NoBlock;
    std::ptrdiff_t first = -1; // the block's first and last line, before and after the rewrite
    std::ptrdiff_t last = -1;
    int customerModules = 0;
    int baseModules = 0;
    bool summaryInserted = false; // the directive followed the block, so the summary went above it
    bool directiveFound = false; // a line holding "$R" follows the summary
    std::ptrdiff_t removedLines = 0; // the gap removed between summary and directive
    bool changed = false; // the text differs from what it was
    std::vector<IrregularLine> irregular;
};

// Sorts the run of `Name in 'path'` lines of a project's uses clause by source path, aligns
// " in " on one column, rewrites the separators, puts a summary comment counting customer and
// base modules after the block and removes the lines between it and the resource directive.
// A text without such a block is left unchanged.
SortReport SortUsesBlock(ProjectText &text);

// The text between the first apostrophe and the first ".pas" of `line` (from the start when
// there is no apostrophe); empty when ".pas" is missing or does not come after the apostrophe.
std::u16string UnitFileKey(std::u16string_view line);
std::u16string_view unitFileKeyView(std::u16string_view line);

// `line` re-laid as its part before the first " in ", padded with spaces to `width`, then
// "in " and the part after the marker.
std::u16string AlignUnitLine(std::u16string_view line, std::ptrdiff_t width);
// The same, appended to `out`.
void appendAligned(std::u16string &out, std::u16string_view line, std::ptrdiff_t width);

// Ordinal order of sort keys: UTF-16 code units compared as unsigned numbers, a proper prefix
// first.
bool unitKeyLess(std::u16string_view a, std::u16string_view b);

// The summary comment that follows the block.
std::u16string summaryLine(int customerModules, int baseModules);
