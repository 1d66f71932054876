#pragma once

#include "files/currentfolder.h"
#include "files/disk.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A disk that lists each folder once and keeps the listing for the whole run, its names indexed
// as Windows compares them: without regard to letter case. Lint finds every path and .dproj in
// what it keeps, and a walk through it lists each folder once, however many project files the
// folder holds. Folders are kept as a tree of their names, so that a deep tree costs memory in
// proportion to its size, not to the square of its depth. What it does not list (what a path
// names, where it leads, a file's bytes) it asks of the disk it wraps each time.
class FolderCache final : public DiskInterface
{
public:
    class Folder;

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
    const std::filesystem::path &currentFolder() { return m_currentFolder.path(); }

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

    // The tree itself, for those that go from folder to folder in it (a path resolved name by
    // name, a search below a root). A node is made when first asked for and lives as long as
    // the cache.

    // The node of `folder`, its ".." names taken away first, as Windows takes them away before
    // it looks at the disk.
    Folder &folderAt(const std::filesystem::path &folder);
    // The node of the folder that `parent`'s entry `i` (indexed, a folder) names.
    Folder &below(Folder &parent, std::size_t i);
    // The path of the folder `folder` stands for.
    static std::filesystem::path pathOf(const Folder &folder);
    // `folder`, listed and its names indexed when first asked: its entries are then known.
    Folder &indexed(Folder &folder);
    // The index among `folder`'s entries (indexed) of the one named `name`, as find() chooses
    // it; nothing for none.
    std::optional<std::size_t> indexOf(Folder &folder, std::u16string_view name);

private:
    std::optional<std::vector<DiskInterface::Entry>>
    listRelative(const std::filesystem::path &folder, std::error_code &error);
    // The node of the folder `relative` names from the current folder, where the two name it
    // alike; nothing elsewhere.
    Folder *nodeNamedBy(const std::filesystem::path &relative);
    // The same as folderAt for a path whose normal form only leaves out its "." names, found
    // without taking it apart; nothing for any other.
    Folder *plainFolderAt(const std::filesystem::path::string_type &folder);
    static Folder &child(Folder &parent, std::string_view name);
    // `at` listed.
    Folder &listed(Folder &at);

    DiskInterface &m_disk;
    CurrentFolder m_currentFolder;
    std::unique_ptr<Folder> m_top; // above every folder: its children are the roots of paths
    std::size_t m_entries = 0; // how many entries have been given an id
    // The folder asked for last, and its node: lint asks for one project's folder once for each
    // of its paths, and a walk for each folder once.
    std::filesystem::path::string_type m_lastFolder;
    Folder *m_lastNode = nullptr;
};

// A folder as far as the cache has read it, and the folders below it that have been looked at.
class FolderCache::Folder
{
public:
    // The folder above; for a root ("/", "C:"), the tree's top, which stands for no folder and
    // has none above it.
    Folder *parent() const { return m_parent; }

    // Its names in the ordinal order of their names, once indexed; none before, nor when the
    // folder cannot be read.
    const std::vector<Entry> &entries() const { return m_entries; }

    // Its names as listed, where it has been listed and could be read; else nothing. The disk
    // is not asked.
    const std::vector<DiskInterface::Entry> *listing() const
    {
        return m_listed && m_listing ? &*m_listing : nullptr;
    }

private:
    friend class FolderCache;

    Folder *m_parent = nullptr; // nothing above the top
    std::string m_name; // its last name; the first for a root ("/", "C:")

    bool m_listed = false;
    std::optional<std::vector<DiskInterface::Entry>> m_listing; // nothing when it cannot be read
    std::error_code m_error; // why it cannot be read

    bool m_indexed = false;
    std::vector<Entry> m_entries; // their names in `m_listing`
    std::u16string m_texts; // every entry's text and upper case, which they show
    std::vector<Folder *> m_below; // the node of each entry's folder, once gone into
    // Indices into `m_entries` in the quick order of their names as they are, and of their
    // upper case, so that those of one upper case stand in the order of their names: a name
    // spelt as on disk, the common case, is found without upper-casing it. Sorted indices cost
    // a folder of many files little more than its names.
    std::vector<std::size_t> m_byText;
    std::vector<std::size_t> m_byUpper;

    std::map<std::string, std::unique_ptr<Folder>, std::less<>> m_children; // by name
};
