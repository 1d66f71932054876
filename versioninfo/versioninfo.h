#pragma once

#include <string>
#include <string_view>

// The file version the running executable carries about itself, as four dotted numbers; "0.0.0.0"
// when it carries none. On Windows it is read from the executable's version resource, elsewhere
// it is the version the program was built with.
std::u16string GetFileVersionText();

// The version as the window shows it: "a.c.bbbddddd" from "a.b.c.d", b with at least 3 digits
// and d with at least 5, d read from at most 5 characters. A piece that cannot be read whole as
// a 32-bit integer counts as 0.
std::u16string FormatVersionText(std::u16string_view versionText);

// `piece` read as a signed integer: leading blanks skipped, an optional sign, and a "$", "x",
// "X" or "0x" prefix for hexadecimal. 0 for an empty piece, one with anything left over, or one
// outside the 32-bit range.
int readVersionNumber(std::u16string_view piece);
