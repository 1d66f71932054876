/*
 * Builds an error box's caption and text from the exception being handled: currentErrorBox has it
 * rethrown to find its message, ends that with a full stop where needed and takes the title from
 * the program's path.
 */
#include "window/errorbox.h"

#include "common/asciicase.h"
#include "common/error.h"
#include "platform/utf.h"

#include <algorithm>
#include <exception>
#include <new>

std::u16string applicationTitle(std::u16string_view executablePath)
{
    std::u16string_view name = executablePath;
    const std::size_t folder = name.find_last_of(u"/\\");
    if (folder != std::u16string_view::npos)
        name.remove_prefix(folder + 1);
    name = name.substr(0, name.find(u'.'));
    std::u16string title(name);
    // The program's file name is given at build time in plain letters.
    if (!title.empty())
        std::transform(title.begin() + 1, title.end(), title.begin() + 1, ascii::toLower<char16_t>);
    return title;
}

std::u16string errorBoxText(std::u16string_view message)
{
    std::u16string text(message);
    // Letters and digits lie above the full stop (46), so "Disk full" gains one; "Stop!" ends in
    // 33 and stays as it is.
    if (!text.empty() && text.back() > u'.')
        text += u'.';
    return text;
}

std::u16string currentExceptionText()
{
    // Rethrowing lets the handlers tell the type. bad_alloc must come before its base
    // std::exception, or its fixed text would never be reached.
    try {
        throw;
    } catch (const Error &error) {
        return utf::fromUtf8(error.message());
    } catch (const std::bad_alloc &) {
        return u"Out of memory";
    } catch (const std::exception &error) {
        return utf::fromUtf8(error.what());
    } catch (...) {
        return u"Unknown error";
    }
}

ErrorBox currentErrorBox(std::u16string_view executablePath)
{
    return { applicationTitle(executablePath), errorBoxText(currentExceptionText()) };
}
