#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unit paths as Delphi reads them and Windows finds them: relative to the project file's
// folder, "\" and "/" both separators, every name matched without regard to letter case, on
// whatever disk the files are on. The disk is only read.

// Whether Delphi's path `path` (as it stands in the file) is one that lint cannot check: it
// starts with "\" or "/", has a drive letter, or holds "$(" (a build variable). Nothing for one
// that can be checked; else what makes it so, for a note.
std::optional<std::string> uncheckable(std::u16string_view path);

// The last name of `path`, after its last "\" or "/".
std::u16string_view lastName(std::u16string_view path);

// `text` as a Pascal string holds it, every apostrophe doubled; and back.
std::u16string doubledApostrophes(std::u16string_view text);
std::u16string singleApostrophes(std::u16string_view text);

class DiskInterface;

// What the disk holds, read once per folder and kept for the whole run, and the unit paths
// found on it.
class FolderCache
{
public:
    explicit FolderCache(DiskInterface &disk) : m_disk(disk) { }

    // A name in a folder, as stored and in the text compared.
    struct Entry
    {
        std::string name; // as platform.h describes file names
        std::u16string text; // the name as text
        std::u16string upper; // the same in upper case, as Windows compares names
        bool isFolder = false;
        bool isFile = false;
    };

    // The names in `folder`, in ordinal order; none when it cannot be read.
    const std::vector<Entry> &entriesOf(const std::filesystem::path &folder);

    // The entry of `folder` whose name equals `name` without regard to letter case: the one
    // spelt exactly so where there is one (a disk that tells letter case apart may hold
    // several), else the first. Nothing when none does.
    const Entry *find(const std::filesystem::path &folder, std::u16string_view name);

    // Where `path` (the text between the apostrophes, apostrophes already single) leads from
    // `folder`: the file's full path, and `path` spelt as on disk component by component, its
    // separators and "." and ".." parts as written. Nothing when no file is there.
    struct Resolved
    {
        std::filesystem::path file;
        std::u16string spelling;
    };
    std::optional<Resolved> resolve(const std::filesystem::path &folder, std::u16string_view path);

    // Where the unit path `path` leads from `folder`, as the compilers read it: as written, else
    // with ".pas" added, else with ".pp" added, the first that is a file. `spelling` is the path
    // as written spelt as on disk, without an extension added.
    std::optional<Resolved> resolveUnit(const std::filesystem::path &folder,
                                        std::u16string_view path);

    // The one file named `name`, or `name` with ".pas" or ".pp" added (any letter case), below
    // `project`'s root, as a path relative to `project` with "\" and the names as on disk;
    // nothing when there is no such file or more than one across those names. The root is the
    // nearest folder at or above `project` that holds ".git", else `project` itself; folders
    // whose names start with "." are not searched, and a name holding a control character is
    // never offered.
    std::optional<std::u16string> findBelowRoot(const std::filesystem::path &project,
                                                std::u16string_view name);

private:
    std::filesystem::path rootOf(const std::filesystem::path &project);

    DiskInterface &m_disk;
    // By the folder's path as the system spells it: a string compares faster than a path.
    std::map<std::filesystem::path::string_type, std::vector<Entry>> m_folders;
    // For each root: the upper-case file name, and the paths below the root of the files of
    // that name (as many as were found, "/" between folders).
    std::map<std::filesystem::path, std::map<std::u16string, std::vector<std::string>>> m_roots;
};
