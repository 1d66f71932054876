#include "textcase.h"

#include "platform.h"
#include "utf.h"

namespace {

char16_t foldAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
}

} // namespace

bool upperCaseContains(std::u16string_view text, std::u16string_view upperNeedle)
{
    // Only a character beyond ASCII gives the user's locale a say; ASCII letters are folded
    // here as they are compared.
    if (!utf::isAscii(text))
        return platform::upperCase(text).find(upperNeedle) != std::u16string::npos;
    if (upperNeedle.empty())
        return true;
    const std::size_t needle = upperNeedle.size();
    for (std::size_t i = 0; i + needle <= text.size(); ++i) {
        if (foldAscii(text[i]) != upperNeedle[0])
            continue;
        std::size_t k = 1;
        while (k < needle && foldAscii(text[i + k]) == upperNeedle[k])
            ++k;
        if (k == needle)
            return true;
    }
    return false;
}
