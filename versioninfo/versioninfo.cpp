#include "versioninfo.h"

#include <QCoreApplication>
#include <QDir>

#ifdef Q_OS_WIN
#include "win32platform.h"
#endif

#include <limits>

namespace {

// 1-based position of the first '.' at or after the 1-based position `from`; 0 when none.
qsizetype dotFrom(const QString &text, qsizetype from)
{
    return text.indexOf(u'.', from - 1) + 1;
}

// `count` characters from the 1-based position `index`; empty for a count below 1 or an index
// past the end, so the pieces between absent dots come out empty rather than failing.
QStringView piece(const QString &text, qsizetype index, qsizetype count)
{
    if (count < 1 || index < 1 || index > text.size())
        return {};
    return QStringView(text).mid(index - 1, count);
}

} // namespace

#ifdef Q_OS_WIN

QString GetFileVersionText()
{
    // The executable's full path as the application object reports it.
    const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    return QString::fromStdWString(win32::fileVersionText(path.toStdWString()));
}

#else

QString GetFileVersionText()
{
    return QString::fromLatin1(KELVANE_VERSION);
}

#endif

int readVersionNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (text.mid(i).startsWith(u"0x")) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return 0;
    // Accumulate the magnitude in 64 bits; anything beyond the 32-bit range is not a number a
    // version holds, so it reads as unreadable rather than wrapping to a surprising value.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        const int digit = (ch >= u'0' && ch <= u'9') ? ch - u'0'
                : (ch >= u'a' && ch <= u'f')         ? ch - u'a' + 10
                : (ch >= u'A' && ch <= u'F')         ? ch - u'A' + 10
                                                     : base;
        if (digit >= base)
            return 0;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return 0;
    }
    if (negative)
        return static_cast<int>(-magnitude);
    return magnitude < limit ? static_cast<int>(magnitude) : 0;
}

QString FormatVersionText(const QString &versionText)
{
    const QString &s = versionText;
    const qsizetype p1 = dotFrom(s, 1);
    const int a = readVersionNumber(piece(s, 1, p1 - 1));
    const qsizetype p2 = dotFrom(s, p1 + 1);
    const int b = readVersionNumber(piece(s, p1 + 1, p2 - p1 - 1));
    const qsizetype p3 = dotFrom(s, p2 + 1);
    const int c = readVersionNumber(piece(s, p2 + 1, p3 - p2 - 1));
    const int d = readVersionNumber(piece(s, p3 + 1, 5));
    // The third number comes before the second: the label's established form.
    return QString::asprintf("%d.%d.%.3d%.5d", a, c, b, d);
}
