#pragma once

// The summary comment after a program's clause and the blank lines removed below it.

#include "common/projecttext.h"
#include "sorter/sorter.h"

#include <string>
#include <vector>

namespace summary {

inline constexpr std::ptrdiff_t lineBreakLength = 2; // CR LF, as the editor holds the text

// Where the summary goes and which blank lines of the gap go.
struct Place
{
    bool written = false; // false when the clause ends the text, and in a package
    bool inserted = false; // above the line after the clause, rather than over it
    std::vector<std::ptrdiff_t> blankLines; // of the gap, in the text before the rewrite
    bool directiveFound = false;
};

// The summary's place after the clause ending on `endLine`. The summary replaces the line after
// the clause when that is blank or an earlier summary and goes above it otherwise; of the lines
// up to the next one holding "$R", the blank ones go, and none when no such line follows.
Place place(const ProjectText &text, std::ptrdiff_t endLine);
// How much longer the text grows by the summary `line` and the removed gap.
std::ptrdiff_t growth(const ProjectText &text, const Place &summary, std::ptrdiff_t endLine,
                      const std::u16string &line);
// Writes `summaryText` at line `at`, as `summary` says.
void write(ProjectText &text, const Place &summary, std::ptrdiff_t at,
           const std::u16string &summaryText, SortReport &report);
// Removes the gap's blank lines (after write).
void removeGap(ProjectText &text, const Place &summary, SortReport &report);

} // namespace summary
