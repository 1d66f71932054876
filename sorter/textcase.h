#pragma once

#include <string_view>

// Whether `text`, upper-cased by the user's locale, contains `upperNeedle` (which must be
// upper-case ASCII). ASCII text skips the locale: upper-casing it can only map ASCII letters.
bool upperCaseContains(std::u16string_view text, std::u16string_view upperNeedle);
