#pragma once

// The window's boundary with the core: the core holds text as std::u16string and file names
// and messages as UTF-8 bytes, the widgets as QString.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

inline QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

inline std::u16string toU16(const QString &text)
{
    return text.toStdU16String();
}

inline QStringList toQStringList(const std::vector<std::u16string> &texts)
{
    QStringList list;
    list.reserve(qsizetype(texts.size()));
    for (const std::u16string &text : texts)
        list.append(toQString(text));
    return list;
}

inline std::vector<std::u16string> toU16List(const QStringList &texts)
{
    std::vector<std::u16string> list;
    list.reserve(std::size_t(texts.size()));
    for (const QString &text : texts)
        list.push_back(toU16(text));
    return list;
}
