#pragma once

#include <string>
#include <string_view>

// The texts the window shows that are its own rather than the design's captions: written in
// the captions' language, once, for both windows. The error texts the design gives stay in
// errorbox.cpp, in its words.
namespace texts {

// Why a Sort left the text as it was.
constexpr std::u16string_view noUsesClause = u"Раздел uses не найден; текст не изменён";
constexpr std::u16string_view noContainsClause = u"Раздел contains не найден; текст не изменён";
constexpr std::u16string_view noProjectUnits =
        u"В разделе uses нет модулей проекта (Name in 'path'); текст не изменён";
constexpr std::u16string_view noPackageUnits =
        u"В разделе contains нет модулей (Name in 'path'); текст не изменён";
constexpr std::u16string_view alreadyInOrder = u"Модули проекта уже упорядочены";

// Why a file cannot be put in an editor that ends its text at a null character.
inline std::u16string nullCharacter(std::u16string_view fileName)
{
    return u"Файл «" + std::u16string(fileName)
            + u"» содержит нулевой символ, который редактор не может показать";
}

// The question asked before a save replaces a file other than the one the text came from.
inline std::u16string replaceQuestion(std::u16string_view fileName)
{
    return u"Файл «" + std::u16string(fileName) + u"» уже существует. Заменить его?";
}

// The question asked before a save replaces the file the text came from when another program
// has written, replaced or removed it since it was read.
inline std::u16string changedQuestion(std::u16string_view fileName)
{
    return u"Файл «" + std::u16string(fileName)
            + u"» был изменён другой программой после открытия. Заменить его?";
}

// A button's tooltip: its caption and the key that runs it with Ctrl.
inline std::u16string tooltip(std::u16string_view caption, char16_t key)
{
    return std::u16string(caption) + u" (Ctrl+" + key + u")";
}

} // namespace texts
