#pragma once

#include "sorter/pascalsyntax.h"

#include <string>
#include <string_view>

// The texts the window shows that are its own rather than its captions: written in the
// captions' language, once, for both windows. The failures of the core keep their English
// words, which errorbox.cpp shows as they are.
namespace texts {

// Why a Sort left the text as it was.
constexpr std::u16string_view noUsesClause = u"Раздел uses не найден; текст не изменён";
constexpr std::u16string_view noContainsClause = u"Раздел contains не найден; текст не изменён";
constexpr std::u16string_view noProjectUnits =
        u"В разделе uses нет модулей проекта (Name in 'path'); текст не изменён";
constexpr std::u16string_view noPackageUnits =
        u"В разделе contains нет модулей (Name in 'path'); текст не изменён";
constexpr std::u16string_view alreadyInOrder = u"Модули проекта уже упорядочены";

// Why a Sort left a text whose clause cannot be read to its end as it was: what is open, and
// the 1-based line where it opens (the clause's keyword for a missing ";").
inline std::u16string unreadableClause(const objpascal::ClauseTrouble &trouble, bool package)
{
    using Kind = objpascal::ClauseTrouble::Kind;
    std::u16string line;
    for (const char digit : std::to_string(trouble.line + 1))
        line += char16_t(digit);
    std::u16string why;
    switch (trouble.kind) {
    case Kind::Comment:
        why = u"комментарий, открытый в строке " + line + u", не закрыт";
        break;
    case Kind::Directive:
        why = u"директива, открытая в строке " + line + u", не закрыта";
        break;
    case Kind::String:
        why = u"строковый литерал в строке " + line + u" не закрыт до конца строки";
        break;
    case Kind::NoEnd:
        why = u"до конца файла нет завершающей его «;»";
        break;
    }
    return (package ? u"Раздел contains не удаётся прочитать: "
                    : u"Раздел uses не удаётся прочитать: ")
            + why + u"; текст не изменён";
}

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

// Why the Windows window could not be made: what the system did not give it, in the form the
// sentence wants, and the sentence, with the system's reason when there is one. Its box is
// titled `windowNotCreatedCaption`: there is no form yet to title it after the program.
namespace notGiven {
constexpr std::u16string_view keyTable = u"таблицу клавиш";
constexpr std::u16string_view editorKeys = u"обработку клавиш редактора";
constexpr std::u16string_view tooltips = u"всплывающие подсказки";
inline std::u16string control(std::u16string_view name)
{
    return u"элемент " + std::u16string(name);
}
inline std::u16string font(std::u16string_view name)
{
    return u"шрифт " + std::u16string(name);
}
inline std::u16string buttonGlyph(std::u16string_view name)
{
    return u"значок кнопки " + std::u16string(name);
}
} // namespace notGiven
inline std::u16string windowNotCreated(std::u16string_view notGiven, std::u16string_view reason)
{
    std::u16string text = u"Окно не создано: система не дала " + std::u16string(notGiven);
    if (!reason.empty())
        text += u" (" + std::u16string(reason) + u")";
    return text + u".";
}
constexpr std::u16string_view windowNotCreatedCaption = u"Kelvane";

// A button's tooltip: its caption and the key that runs it with Ctrl.
inline std::u16string tooltip(std::u16string_view caption, char16_t key)
{
    return std::u16string(caption) + u" (Ctrl+" + key + u")";
}

} // namespace texts
