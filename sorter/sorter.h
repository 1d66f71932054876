#pragma once

#include "projecttext.h"

#include <QList>
#include <QString>

#include <vector>

// What SortUsesBlock did. Callers are free to ignore it.
struct SortReport
{
    enum class Outcome {
        Sorted, // the block was rewritten (which may leave the text as it was)
        NoClause, // no `uses` clause outside comments and strings: text left alone
        NoUnitLines, // the clause holds no unit line (`Name in 'path'`): text left alone
        TooLarge, // the result would pass MemoCapacity: text left alone
    };
    Outcome outcome = Outcome::NoClause;
    qsizetype first = -1; // the block's first and last unit line; lines keep their index
    qsizetype last = -1;
    int customerModules = 0;
    int baseModules = 0;
    bool summaryInserted = false;
    bool directiveFound = false;
    qsizetype removedLines = 0;
    bool changed = false; // the text differs from what it was
    std::vector<qsizetype> fixedLines; // lines between first and last that are not unit lines,
                                       // kept exactly as they were, at the same index
};

// Sorts the run of `Name in 'path'` lines of a project's uses clause by source path, aligns
// " in " on one column, rewrites the separators, puts a summary comment counting customer and
// base modules after the block and removes the lines between it and the resource directive.
// A text without such a block is left unchanged.
SortReport SortUsesBlock(ProjectText &text);

// The text between the first apostrophe and the first ".pas" of `line` (from the start when
// there is no apostrophe); empty when ".pas" is missing or does not come after the apostrophe.
QString UnitFileKey(const QString &line);
QStringView unitFileKeyView(QStringView line);

// `line` re-laid as its part before the first " in ", padded with spaces to `width`, then
// "in " and the part after the marker.
QString AlignUnitLine(const QString &line, qsizetype width);
// The same, appended to `out`.
void appendAligned(QString &out, QStringView line, qsizetype width);

// Ordinal order of sort keys: UTF-16 code units compared as unsigned numbers, a proper prefix
// first.
bool unitKeyLess(QStringView a, QStringView b);

// The summary comment that follows the block.
QString summaryLine(int customerModules, int baseModules);
