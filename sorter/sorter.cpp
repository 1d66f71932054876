#include "sorter.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace {

constexpr QStringView marker = u" in ";

bool isUnitLine(QStringView line)
{
    return line.contains(marker);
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
        const QString line = text.line(i);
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

bool isDirective(QStringView line)
{
    return line.contains(u"$R");
}

struct BlockLine
{
    QString text;
    QString key;
    qsizetype source;
};

} // namespace

QStringView unitFileKeyView(QStringView line)
{
    const qsizetype apostrophe = line.indexOf(u'\'') + 1; // 1-based, 0 when absent
    const qsizetype pas = line.indexOf(u".pas") + 1;
    const qsizetype length = pas - apostrophe - 1;
    return length > 0 ? line.sliced(apostrophe, length) : QStringView();
}

QString UnitFileKey(const QString &line)
{
    return unitFileKeyView(line).toString();
}

QString AlignUnitLine(const QString &line, qsizetype width)
{
    const QStringView view(line);
    const qsizetype at = view.indexOf(marker) + 1; // 1-based, 0 when absent
    const QStringView name = at > 1 ? view.first(at - 1) : QStringView();
    // Without a marker the rest starts where it would after a marker at the line's start.
    const qsizetype restFrom = at == 0 ? 3 : at + 3;
    const QStringView rest = restFrom < view.size() ? view.sliced(restFrom) : QStringView();
    const qsizetype padding = std::max<qsizetype>(0, width - name.size());
    QString result;
    result.reserve(name.size() + padding + 3 + rest.size());
    result.append(name).append(QString(padding, u' ')).append(u"in ").append(rest);
    return result;
}

bool unitKeyLess(QStringView a, QStringView b)
{
    // char16_t is unsigned, so this is the ordinal order of code units, a proper prefix first.
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                        b.utf16() + b.size());
}

QString summaryLine(int customerModules, int baseModules)
{
    return QStringLiteral("{ Total: %1 customer modules, %2 base modules }")
            .arg(customerModules)
            .arg(baseModules);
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
    const qsizetype first = report.first = bounds.first;
    const qsizetype last = report.last = bounds.last;

    // Strip the separators and lay each line out to the width reached so far; the final width
    // is known only at the end, and every line is laid out to it again below.
    std::vector<BlockLine> block;
    block.reserve(std::size_t(last - first + 1));
    QStringList before;
    qsizetype width = 0;
    for (qsizetype b = first; b <= last; ++b) {
        QString line = text.line(b);
        before.append(line);
        if (!isUnitLine(line))
            report.irregular.append({ b, -1, IrregularLine::Reason::NoInMarker });
        else if (!hasSeparator(line))
            report.irregular.append({ b, -1, IrregularLine::Reason::NoSeparator });
        line.chop(1);
        width = std::max(width, line.indexOf(marker) + 1);
        line = AlignUnitLine(line, width);
        QString key = UnitFileKey(line);
        block.push_back({ std::move(line), std::move(key), b });
    }

    // Stable, so lines with equal keys keep their order, as an adjacent-exchange sort would.
    std::stable_sort(block.begin(), block.end(), [](const BlockLine &a, const BlockLine &b) {
        return unitKeyLess(a.key, b.key);
    });

    const QLocale locale = QLocale::system();
    for (qsizetype k = 0; k < qsizetype(block.size()); ++k) {
        const qsizetype b = first + k;
        QString line = AlignUnitLine(block[std::size_t(k)].text, width);
        if (locale.toUpper(line).contains(u"BASE"))
            ++report.baseModules;
        else
            ++report.customerModules;
        line.append(b == last ? u';' : u',');
        if (line != before[k])
            report.changed = true;
        text.replaceLine(b, line);
    }
    if (!report.irregular.isEmpty()) {
        std::vector<qsizetype> movedTo(block.size());
        for (std::size_t k = 0; k < block.size(); ++k)
            movedTo[std::size_t(block[k].source - first)] = first + qsizetype(k);
        for (IrregularLine &irregular : report.irregular)
            irregular.resultLine = movedTo[std::size_t(irregular.sourceLine - first)];
    }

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
