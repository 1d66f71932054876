#include "textcase.h"

#include <QLocale>
#include <QString>

#include <algorithm>

bool upperCaseContains(std::u16string_view text, std::u16string_view upperNeedle)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    if (!ascii) {
        const QString upper =
                QLocale::system().toUpper(QString::fromUtf16(text.data(), qsizetype(text.size())));
        return upper.contains(QStringView(upperNeedle.data(), qsizetype(upperNeedle.size())));
    }
    const auto sameLetter = [](char16_t c, char16_t upper) {
        return c == upper || (upper >= u'A' && upper <= u'Z' && c == char16_t(upper | 0x20));
    };
    return std::search(text.begin(), text.end(), upperNeedle.begin(), upperNeedle.end(), sameLetter)
            != text.end();
}
