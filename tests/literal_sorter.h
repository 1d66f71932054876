#pragma once

#include "common/projecttext.h"

#include <cstddef>
#include <string>
#include <string_view>

// The reference rewrite, plain and slow: 0 doubles as "not found", an adjacent-exchange sort
// that extracts keys at every comparison, and gap removal that stops only at a directive or at
// the end of the text. The fast rewrite must match it wherever a mend does not apply.
void literalSortUsesBlock(ProjectText &text);

// The text between the first apostrophe and the first ".pas" of `line` (from the start when
// there is no apostrophe); empty when ".pas" is missing or does not come after the apostrophe.
std::u16string UnitFileKey(std::u16string_view line);

// `line` re-laid as its part before the first " in ", padded with spaces to `width`, then
// "in " and the part after the marker (from the 4th character when there is no marker).
std::u16string AlignUnitLine(std::u16string_view line, std::ptrdiff_t width);
