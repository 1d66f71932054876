#include "textcase.h"

#include "asciicase.h"
#include "platform.h"
#include "utf.h"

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
        if (ascii::toUpper(text[i]) != upperNeedle[0])
            continue;
        std::size_t k = 1;
        while (k < needle && ascii::toUpper(text[i + k]) == upperNeedle[k])
            ++k;
        if (k == needle)
            return true;
    }
    return false;
}
