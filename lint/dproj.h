#pragma once

#include "files/foldercache.h"
#include "platform/platform.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The .dproj that Delphi's IDE keeps beside a project file, as far as lint compares it: which
// of the project file's units it lists.

// A unit the .dproj lists: the `Include` of a `DCCReference` element that ends in ".pas".
struct DprojUnit
{
    std::u16string path; // the attribute's value with MSBuild's escapes read (msbuildUnescaped)
    std::u16string escaped; // the value as it reads, where that differs; else empty
    std::size_t line = 0; // 1-based, the line of the element

    // The path as the .dproj writes it.
    std::u16string_view written() const { return escaped.empty() ? path : escaped; }
};

// `value` as MSBuild reads an item's value: each "%" followed by two hexadecimal digits is the
// character of that code ("%27" an apostrophe, "%3B" a ";", "%24" a "$").
std::u16string msbuildUnescaped(std::u16string_view value);

// The .dproj beside `projectName` (a file name without folders) in `folder`: one with the same
// base name, in any letter case. Nothing when there is none.
const FolderCache::Entry *dprojBeside(FolderCache &disk, const std::filesystem::path &folder,
                                      const std::string &projectName);

// Whether the .dproj whose elements are `elements` belongs to `projectName` in `folder`: it
// does unless a project or package file of the same base name but the other extension stands
// beside it, and then only when its MainSource names `projectName`.
bool dprojBelongsTo(const std::vector<platform::XmlElement> &elements, FolderCache &disk,
                    const std::filesystem::path &folder, const std::string &projectName);

// The names of the elements the functions below look at; a .dproj read for them need keep no
// other.
const std::vector<std::u16string> &dprojElementNames();

// The units `elements` list, in document order.
std::vector<DprojUnit> dprojUnits(std::vector<platform::XmlElement> elements);

// What two unit paths are compared by: the upper case, with "/" read as "\".
std::u16string unitKey(std::u16string_view path);
