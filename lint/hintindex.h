#pragma once

#include "files/foldercache.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Where a unit file that a project names but that is not there may have gone: the files below
// the project's root, indexed by name, so that lint can offer the one file of a missing unit's
// name as the fix ("found: ..."). The root is the nearest folder at or above the project's that
// holds ".git" (else the project's own folder), found once for each project folder; each
// root's files are gathered once, from what `FolderCache` keeps, when a path is first missing
// below it.
class HintIndex
{
public:
    explicit HintIndex(FolderCache &folders);
    ~HintIndex();
    HintIndex(const HintIndex &) = delete;
    HintIndex &operator=(const HintIndex &) = delete;

    // The one file named `name`, or `name` with ".pas" or ".pp" added (any letter case), below
    // `project`'s root, as a path relative to `project` with "\" and the names as on disk;
    // nothing when there is no such file or more than one across those names. Folders whose
    // names start with "." are not searched, and a name holding a control character is never
    // offered.
    std::optional<std::u16string> findBelowRoot(const std::filesystem::path &project,
                                                std::u16string_view name);

    // Whether findBelowRoot finds nothing for `name` only because the one file it would offer
    // has a control character in its path below the root.
    bool withheldBelowRoot(const std::filesystem::path &project, std::u16string_view name);

private:
    struct FilesByName;
    using Folder = FolderCache::Folder;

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

    FolderCache &m_folders;
    // For each root, its files by name.
    std::unordered_map<std::filesystem::path::string_type, std::unique_ptr<FilesByName>> m_roots;
    // For each project folder seen, its root.
    std::unordered_map<const Folder *, std::filesystem::path> m_rootOf;
    // For each folder asked whether it holds ".git", the nearest at or above it that does, or
    // nothing: the folders above are asked once however many project folders share them.
    std::unordered_map<const Folder *, const Folder *> m_gitRoot;
};
