#include "foldercache.h"

#include "platform.h"
#include "unitpaths.h"
#include "utf.h"
#include "walk.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// What the compilers add to a unit path that names no file, in the order they try them.
constexpr std::u16string_view sourceExtensions[] = { u".pas", u".pp" };

bool hasControlCharacter(std::string_view name)
{
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; });
}

} // namespace

// A folder as far as it has been read, and the folders below it that have been looked at.
struct FolderCache::Folder
{
    bool listed = false;
    std::optional<std::vector<DiskInterface::Entry>> listing; // nothing when it cannot be read
    std::string reason; // why it cannot be read

    bool indexed = false;
    std::vector<Entry> entries; // in the ordinal order of their names
    std::vector<std::size_t> byUpper; // indices into `entries`, in the order of their upper case

    std::map<std::string, std::unique_ptr<Folder>> children; // by name
};

FolderCache::FolderCache(DiskInterface &disk) : m_disk(disk), m_top(std::make_unique<Folder>()) { }

FolderCache::~FolderCache() = default;

FolderCache::Folder &FolderCache::folderAt(const fs::path &folder)
{
    // Windows takes ".." away from a path before it looks at the disk, and so does the cache.
    Folder *at = m_top.get();
    for (const fs::path &part : folder.lexically_normal()) {
        if (part.empty())
            continue; // after a trailing separator
        std::unique_ptr<Folder> &child = at->children[nameOf(part)];
        if (!child)
            child = std::make_unique<Folder>();
        at = child.get();
    }
    return *at;
}

FolderCache::Folder &FolderCache::listed(const fs::path &folder)
{
    Folder &at = folderAt(folder);
    if (!at.listed) {
        at.listing = m_disk.list(folder.lexically_normal(), at.reason);
        at.listed = true;
    }
    return at;
}

std::optional<std::vector<DiskInterface::Entry>> FolderCache::list(const fs::path &folder,
                                                                   std::string &reason)
{
    const Folder &at = listed(folder);
    if (!at.listing)
        reason = at.reason;
    return at.listing;
}

FolderCache::Folder &FolderCache::indexed(const fs::path &folder)
{
    Folder &at = listed(folder);
    if (at.indexed)
        return at;
    at.indexed = true;
    if (!at.listing)
        return at; // what cannot be read holds nothing lint could find
    at.entries.reserve(at.listing->size());
    for (const DiskInterface::Entry &listed : *at.listing) {
        Entry entry;
        entry.name = listed.name;
        entry.text = utf::fromUtf8(entry.name);
        entry.upper = platform::upperCase(entry.text);
        entry.isFolder = listed.kind == Kind::Folder;
        entry.isFile = listed.kind == Kind::File;
        at.entries.push_back(std::move(entry));
    }
    std::sort(at.entries.begin(), at.entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    at.byUpper.resize(at.entries.size());
    for (std::size_t i = 0; i < at.byUpper.size(); ++i)
        at.byUpper[i] = i;
    // Stable: entries of one upper case stay in the order of their names.
    std::stable_sort(at.byUpper.begin(), at.byUpper.end(), [&](std::size_t a, std::size_t b) {
        return at.entries[a].upper < at.entries[b].upper;
    });
    return at;
}

std::vector<const FolderCache::Entry *> FolderCache::named(const fs::path &folder,
                                                           std::u16string_view name)
{
    const Folder &at = indexed(folder);
    const std::u16string upper = platform::upperCase(name);
    const auto first = std::lower_bound(
            at.byUpper.begin(), at.byUpper.end(), upper,
            [&](std::size_t i, const std::u16string &key) { return at.entries[i].upper < key; });
    std::vector<const Entry *> found;
    for (auto i = first; i != at.byUpper.end() && at.entries[*i].upper == upper; ++i)
        found.push_back(&at.entries[*i]);
    return found;
}

const FolderCache::Entry *FolderCache::find(const fs::path &folder, std::u16string_view name)
{
    const std::vector<const Entry *> found = named(folder, name);
    for (const Entry *entry : found) {
        if (entry->text == name)
            return entry;
    }
    return found.empty() ? nullptr : found.front();
}

std::optional<FolderCache::Resolved> FolderCache::resolvePath(const fs::path &folder,
                                                              std::u16string_view path)
{
    // Windows takes ".." and "." away from the written path before it looks at the disk, so a
    // folder that ".." leaves need not exist.
    const std::vector<PathPart> parts = partsOf(path);
    std::vector<std::size_t> kept; // indices of the parts that name folders and the file
    std::size_t up = 0; // ".." parts left over above `folder`
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::u16string_view name = path.substr(parts[i].start, parts[i].length);
        if (name.empty() || name == u".")
            continue;
        if (name != u"..")
            kept.push_back(i);
        else if (!kept.empty())
            kept.pop_back();
        else
            ++up;
    }
    if (kept.empty() || parts[kept.back()].start + parts[kept.back()].length != path.size())
        return std::nullopt; // no name at the end: no file
    fs::path at = folder;
    for (std::size_t i = 0; i < up; ++i)
        at = at.parent_path();
    std::u16string spelling(path);
    for (const std::size_t i : kept) {
        const Entry *entry = find(at, path.substr(parts[i].start, parts[i].length));
        const bool last = i == kept.back();
        if (!entry || !(last ? entry->isFile : entry->isFolder))
            return std::nullopt;
        // Upper case maps each character to one of the same length, so a name found keeps the
        // length of the one written.
        spelling.replace(parts[i].start, parts[i].length, entry->text);
        at /= pathOf(entry->name);
    }
    return Resolved{ at, spelling };
}

std::optional<FolderCache::Resolved> FolderCache::resolveUnit(const fs::path &folder,
                                                              std::u16string_view path)
{
    if (auto asWritten = resolvePath(folder, path))
        return asWritten;
    if (lastName(path).empty())
        return std::nullopt;
    for (const std::u16string_view extension : sourceExtensions) {
        if (auto found = resolvePath(folder, std::u16string(path) + std::u16string(extension))) {
            found->spelling.resize(path.size());
            return found;
        }
    }
    return std::nullopt;
}

fs::path FolderCache::rootOf(const fs::path &project)
{
    const auto known = m_rootOf.find(project);
    if (known != m_rootOf.end())
        return known->second;
    fs::path root = project;
    for (fs::path at = project;; at = at.parent_path()) {
        if (m_disk.kindOf(at / ".git") != Kind::Missing) {
            root = at;
            break;
        }
        if (at == at.parent_path() || at.parent_path().empty())
            break;
    }
    m_rootOf.emplace(project, root);
    return root;
}

std::optional<std::u16string> FolderCache::findBelowRoot(const fs::path &project,
                                                         std::u16string_view name)
{
    const fs::path root = rootOf(project);
    auto known = m_roots.find(root);
    if (known == m_roots.end()) {
        std::map<std::u16string, std::vector<std::string>> files;
        walkFiles(
                *this, root,
                [&](const std::string &relative) {
                    const std::string file = nameOf(pathOf(relative).filename());
                    if (!hasControlCharacter(relative))
                        files[platform::upperCase(utf::fromUtf8(file))].push_back(relative);
                },
                [](const std::string &) {}, // a file elsewhere is no fix for this tree
                [](const std::string &, const std::string &) {}); // what it cannot read, it
                                                                  // cannot suggest
        known = m_roots.emplace(root, std::move(files)).first;
    }
    const std::string *only = nullptr;
    const std::u16string upper = platform::upperCase(name);
    for (const std::u16string_view added :
         { std::u16string_view(), sourceExtensions[0], sourceExtensions[1] }) {
        const auto found = known->second.find(upper + platform::upperCase(added));
        if (found == known->second.end())
            continue;
        if (only || found->second.size() != 1)
            return std::nullopt;
        only = &found->second.front();
    }
    if (!only)
        return std::nullopt;

    // From `project` up to where it meets the file's path below the root, then down to it.
    const std::u16string below = utf::fromUtf8(*only);
    const std::u16string from = utf::fromUtf8(nameOf(project.lexically_relative(root)));
    const std::vector<std::u16string_view> down = namesOf(below);
    std::vector<std::u16string_view> here;
    for (const std::u16string_view part : namesOf(from)) {
        if (part != u".")
            here.push_back(part);
    }
    std::size_t common = 0;
    while (common < here.size() && common + 1 < down.size()
           && platform::upperCase(here[common]) == platform::upperCase(down[common]))
        ++common;
    std::u16string relative;
    for (std::size_t i = common; i < here.size(); ++i)
        relative += u"..\\";
    for (std::size_t i = common; i < down.size(); ++i)
        relative += std::u16string(down[i]) + (i + 1 < down.size() ? u"\\" : u"");
    return relative;
}
