#pragma once

#include "files/foldercache.h"
#include "lint/unitpaths.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The unit paths of a project file found on the disk as Windows finds them: "." and ".." taken
// away as written, every name matched without regard to letter case, ".pas" or ".pp" added as
// the compilers add them. It reads what `FolderCache` keeps, so a path costs a lookup in each
// folder on its way, and tells where the written path's letter case differs from the disk's.
class PathResolver
{
public:
    explicit PathResolver(FolderCache &folders);

    // Where `path` (the text between the apostrophes, apostrophes already single) leads from
    // `folder`: the file, and `path` spelt as on disk component by component, its separators
    // and "." and ".." parts as written, where that differs from `path`. Nothing when no file is
    // there.
    struct Resolved
    {
        // The id of the file's entry: two paths to one file give the same unless a link stands
        // on the way of one (see fileAfterLinks).
        std::size_t file;
        std::optional<std::u16string> respelt; // nothing for a path spelt as on disk already
        bool throughLink = false; // a link to the file, or to a folder on the way to it
        FolderCache::Folder *folder = nullptr; // the folder holding the file's entry
        std::size_t index = 0; // the entry's index there
    };
    std::optional<Resolved> resolvePath(const std::filesystem::path &folder,
                                        std::u16string_view path);

    // Where the unit path `path` leads from `folder`, as the compilers read it: as written, else
    // with ".pas" added, else with ".pp" added, the first that is a file. `respelt` is the path
    // as written spelt as on disk, without an extension added.
    std::optional<Resolved> resolveUnit(const std::filesystem::path &folder,
                                        std::u16string_view path);

    // The id of the file `resolved` leads to once every link is followed, as the system finds
    // it: the same for every path to that file, whatever links they pass, where the system can
    // tell; else resolved.file. The disk is asked for each file once.
    std::size_t fileAfterLinks(const Resolved &resolved);

private:
    FolderCache &m_folders;
    std::unordered_map<std::size_t, std::size_t> m_afterLinks; // fileAfterLinks, once asked
    // Room reused by each path resolved: its parts, those that name folders and the file, and
    // the entries found for them.
    std::vector<PathPart> m_parts;
    std::vector<std::size_t> m_kept;
    std::vector<const FolderCache::Entry *> m_found;
    std::u16string m_withExtension;
};
