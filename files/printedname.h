#pragma once

#include <string>
#include <string_view>

// How kelvane-sort prints file names and the texts around them, so that one message is always
// one line, whatever a name holds. Names and texts are UTF-8 as platform.h describes them.

// `name` as it is, unless it is empty or holds a control character (C0, DEL, or C1: U+0080 to
// U+009F), a double quote, a backslash that is not the system's folder separator, or bytes that
// are not UTF-8: then in double quotes with C escapes ("a\nb.dpr"), octal for other control
// characters (each byte of a C1 one) and for such bytes, the way git quotes paths.
std::string printedName(std::string_view name);

// `text` with its control characters and bytes that are not UTF-8 escaped as printedName
// escapes them, but not quoted: for a message that may hold a name, such as the system's
// reason after a full path. Every format of findings shows names and messages through it, so
// that no terminal or log viewer acts on what a name holds.
std::string printedText(std::string_view text);

// Where a message points: the name printed, and ":LINE" after it when `line` is not 0.
std::string printedLocation(std::string_view name, long line);
