#include "textcase.h"

#include "platform.h"

namespace {

char16_t foldAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
}

} // namespace

bool upperCaseContains(std::u16string_view text, std::u16string_view upperNeedle)
{
    // One pass that folds ASCII letters and stops at the first character beyond ASCII: only
    // then does the user's locale have a say.
    const std::size_t size = text.size();
    const std::size_t needle = upperNeedle.size();
    bool found = needle == 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= 0x80)
            return platform::upperCase(text).find(upperNeedle) != std::u16string::npos;
        if (found || i + needle > size)
            continue;
        std::size_t k = 0;
        while (k < needle && foldAscii(text[i + k]) == upperNeedle[k])
            ++k;
        found = k == needle;
    }
    return found;
}
