#pragma once

#include "files/disk.h"
#include "lint/unitpaths.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// What the disk holds, each folder listed once and kept for the whole run, and the unit paths
// found on it as Windows finds them: every name matched without regard to letter case. It is
// itself a disk, answering listings from what it keeps, so that a walk and lint over the same
// tree read each folder once. Folders are kept as a tree of their names, so that a deep tree
// costs memory in proportion to its size, not to the square of its depth.
class FolderCache final : public DiskInterface
{
    struct Folder; // a folder as far as it has been read

public:
    explicit FolderCache(DiskInterface &disk);
    ~FolderCache() override;

    Kind kindOf(const std::filesystem::path &path) override { return m_disk.kindOf(path); }
    std::optional<std::vector<DiskInterface::Entry>> list(const std::filesystem::path &folder,
                                                          std::error_code &error) override;
    std::optional<std::filesystem::path> resolve(const std::filesystem::path &path) override
    {
        return m_disk.resolve(path);
    }
    std::optional<std::string> read(const std::filesystem::path &path, std::size_t maxBytes,
                                    std::string &reason) override
    {
        return m_disk.read(path, maxBytes, reason);
    }
    std::optional<std::string> readBeneath(const platform::Beneath &beneath,
                                           const std::filesystem::path &path, std::size_t maxBytes,
                                           std::string &reason, bool &outside) override
    {
        return m_disk.readBeneath(beneath, path, maxBytes, reason, outside);
    }

    // The current folder, asked of the system once for the run; empty when it cannot be told.
    const std::filesystem::path &currentFolder();

    // A name in a folder, as stored and in the text compared; the cache holds what the views
    // show for as long as it lives.
    struct Entry
    {
        std::string_view name; // as platform.h describes file names
        std::u16string_view text; // the name as text
        std::u16string_view upper; // the same in upper case, as Windows compares names
        bool isFolder = false;
        bool isFile = false;
        bool isLink = false;
        std::size_t id = 0; // one number for each name the cache holds, in any folder
    };

    // The entries of `folder` whose names equal `name` without regard to letter case, in the
    // ordinal order of their names (a disk that tells letter case apart may hold several).
    std::vector<const Entry *> named(const std::filesystem::path &folder, std::u16string_view name);

    // Of those, the one spelt exactly so where there is one, else the first; nothing when none
    // is there.
    const Entry *find(const std::filesystem::path &folder, std::u16string_view name);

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
        Folder *folder = nullptr; // the folder holding the file's entry, and its index there
        std::size_t index = 0;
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

    // The one file named `name`, or `name` with ".pas" or ".pp" added (any letter case), below
    // `project`'s root, as a path relative to `project` with "\" and the names as on disk;
    // nothing when there is no such file or more than one across those names. The root is the
    // nearest folder at or above `project` that holds ".git", else `project` itself; folders
    // whose names start with "." are not searched, and a name holding a control character is
    // never offered.
    std::optional<std::u16string> findBelowRoot(const std::filesystem::path &project,
                                                std::u16string_view name);

    // Whether findBelowRoot finds nothing for `name` only because the one file it would offer
    // has a control character in its path below the root.
    bool withheldBelowRoot(const std::filesystem::path &project, std::u16string_view name);

private:
    struct FilesByName;

    std::optional<std::vector<DiskInterface::Entry>>
    listRelative(const std::filesystem::path &folder, std::error_code &error);
    // The node of the folder `relative` names from the current folder, where the two name it
    // alike; nothing elsewhere.
    Folder *nodeNamedBy(const std::filesystem::path &relative);
    // The node of `folder` in the tree, and one below `parent`: made when first asked for.
    Folder &folderAt(const std::filesystem::path &folder);
    // The same for a path whose normal form only leaves out its "." names, found without
    // taking it apart; nothing for any other.
    Folder *plainFolderAt(const std::filesystem::path::string_type &folder);
    static Folder &child(Folder &parent, std::string_view name);
    // The node of the folder `parent`'s entry `i` names.
    static Folder &below(Folder &parent, std::size_t i);
    // The path of the folder `folder` stands for.
    static std::filesystem::path pathOf(const Folder &folder);
    // `at` listed; and its names indexed.
    Folder &listed(Folder &at);
    Folder &indexed(Folder &at);
    // The index of the entry of `folder` named `name`, as find() chooses it; nothing for none.
    std::optional<std::size_t> findIn(Folder &folder, std::u16string_view name);
    std::filesystem::path rootOf(const std::filesystem::path &project);
    // The nearest folder at or above `start`, whose path is `path`, that holds ".git"; nothing
    // when none does.
    const Folder *gitRootOf(Folder &start, const std::filesystem::path &path);
    // Whether `folder`, whose path is `path`, holds ".git" (of any kind but a link that leads
    // nowhere).
    bool holdsGit(const Folder &folder, const std::filesystem::path &path);
    std::unique_ptr<FilesByName> filesBelow(const std::filesystem::path &root);
    // The index of the files below `project`'s root, made when first asked for.
    const FilesByName &filesBelowRootOf(const std::filesystem::path &project);

    DiskInterface &m_disk;
    std::unique_ptr<Folder> m_top; // above every folder: its children are the roots of paths
    // For each root, its files by name.
    std::unordered_map<std::filesystem::path::string_type, std::unique_ptr<FilesByName>> m_roots;
    // For each project folder seen, its root.
    std::unordered_map<const Folder *, std::filesystem::path> m_rootOf;
    std::size_t m_entries = 0; // how many entries have been given an id
    std::unordered_map<std::size_t, std::size_t> m_afterLinks; // fileAfterLinks, once asked
    // Room reused by each path resolved: its parts, those that name folders and the file, and
    // the entries found for them.
    std::vector<PathPart> m_parts;
    std::vector<std::size_t> m_kept;
    std::vector<const Entry *> m_found;
    std::u16string m_withExtension;
    // The folder asked for last, and its node: lint asks for one project's folder once for each
    // of its paths, and a walk for each folder once.
    std::filesystem::path::string_type m_lastFolder;
    std::optional<std::filesystem::path> m_currentFolder; // asked for once
    Folder *m_lastNode = nullptr;
};
