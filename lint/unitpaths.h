#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of unit paths as Delphi reads them: "\" and "/" both separators, names between
// them. PathResolver finds them on the disk.

// Whether Delphi's path `path` (as it stands in the file) is one that lint cannot check: it
// starts with "\" or "/", has a drive letter, or holds "$(" (a build variable). Nothing for one
// that can be checked; else what makes it so, for a note.
std::optional<std::string> uncheckable(std::u16string_view path);

// The last name of `path`, after its last "\" or "/".
std::u16string_view lastName(std::u16string_view path);

// `text` as a Pascal string holds it, every apostrophe doubled; and back.
std::u16string doubledApostrophes(std::u16string_view text);
std::u16string singleApostrophes(std::u16string_view text);

// What the compilers add to a unit path that names no file, in the order they try them.
inline constexpr std::u16string_view sourceExtensions[] = { u".pas", u".pp" };

// A path's parts: the names between separators, with where each stands in the path.
struct PathPart
{
    std::size_t start;
    std::size_t length;
};
std::vector<PathPart> partsOf(std::u16string_view path);
// The same into `parts`, whose room is reused.
void partsOf(std::u16string_view path, std::vector<PathPart> &parts);

// The names of `path`, without empty ones.
std::vector<std::u16string_view> namesOf(std::u16string_view path);
