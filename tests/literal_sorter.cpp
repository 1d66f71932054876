#include "literal_sorter.h"

#include <QLocale>

#include <algorithm>

namespace {

QString key(const QString &line)
{
    const qsizetype a = line.indexOf(u'\'') + 1;
    const qsizetype p = line.indexOf(u".pas") + 1;
    return p - a - 1 > 0 ? line.mid(a, p - a - 1) : QString();
}

bool greater(const QString &a, const QString &b)
{
    return std::lexicographical_compare(b.utf16(), b.utf16() + b.size(), a.utf16(),
                                        a.utf16() + a.size());
}

QString align(const QString &line, qsizetype width)
{
    const qsizetype p = line.indexOf(u" in ") + 1;
    const QString name = p > 1 ? line.left(p - 1) : QString();
    const QString rest = p == 0 ? line.mid(3) : line.mid(p + 3);
    return name.leftJustified(width, u' ') + u"in " + rest;
}

} // namespace

void literalSortUsesBlock(ProjectText &text)
{
    qsizetype s = 0, e = 0, w = 0;
    int c = 0, b = 0;
    const qsizetype count = text.lineCount();
    for (qsizetype i = 0; i < count; ++i) {
        if (s == 0 && text.line(i).contains(u" in "))
            s = i;
        if (e == 0 && text.line(i).contains(u" in ") && text.line(i).contains(u';'))
            e = i;
    }
    for (qsizetype i = s; i <= e; ++i) {
        QString line = text.line(i);
        line.chop(1);
        text.replaceLine(i, line);
        w = std::max(w, line.indexOf(u" in ") + 1);
        text.replaceLine(i, align(text.line(i), w));
    }
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (qsizetype i = s; i <= e - 1; ++i) {
            const QString a = text.line(i), z = text.line(i + 1);
            if (greater(key(a), key(z))) {
                text.replaceLine(i, z);
                text.replaceLine(i + 1, a);
                exchanged = true;
            }
        }
    }
    for (qsizetype i = s; i <= e; ++i) {
        QString line = align(text.line(i), w);
        if (QLocale::system().toUpper(line).contains(u"BASE"))
            ++b;
        else
            ++c;
        text.replaceLine(i, line + (i == e ? u';' : u','));
    }
    text.replaceLine(
            e + 1, QStringLiteral("{ Total: %1 customer modules, %2 base modules }").arg(c).arg(b));
    while (e + 2 < text.lineCount() && !text.line(e + 2).contains(u"$R"))
        text.deleteLine(e + 2);
}
