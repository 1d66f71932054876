#pragma once

#include "projecttext.h"

#include <QList>
#include <QString>

// A line of the uses block that is not of the form `Name in 'path.pas' {Form},`. The rewrite
// re-lays such lines by the same rules as unit lines, which is rarely what their author meant,
// so callers point them out before the result is saved.
struct IrregularLine
{
    enum class Reason {
        NoInMarker, // no " in ": a comment, a directive, a plain unit name
        NoSeparator, // the last character is neither "," nor ";" (a trailing blank, a comment)
    };
    qsizetype sourceLine = -1; // index in the text before the rewrite
    qsizetype resultLine = -1; // index of the same line after it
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
    qsizetype first = -1; // the block's first and last line, before and after the rewrite
    qsizetype last = -1;
    int customerModules = 0;
    int baseModules = 0;
    bool summaryInserted = false; // the directive followed the block, so the summary went above it
    bool directiveFound = false; // a line holding "$R" follows the summary
    qsizetype removedLines = 0; // the gap removed between summary and directive
    bool changed = false; // the text differs from what it was
    QList<IrregularLine> irregular;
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
