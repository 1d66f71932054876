#include "foldercache.h"

#include "platform.h"
#include "unitpaths.h"
#include "utf.h"
#include "walk.h"

#include <algorithm>
#include <unordered_map>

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
    Folder *parent = nullptr; // nothing above the top
    std::string name; // its last name; the first for a root ("/", "C:")

    bool listed = false;
    std::optional<std::vector<DiskInterface::Entry>> listing; // nothing when it cannot be read
    std::error_code error; // why it cannot be read

    bool indexed = false;
    std::vector<Entry> entries; // in the ordinal order of their names
    // Indices into `entries` by their names as they are, and by their upper case in the order
    // of the names; a name spelt as on disk, the common case, is found without upper-casing it.
    std::unordered_map<std::u16string_view, std::size_t> byText;
    std::unordered_map<std::u16string_view, std::vector<std::size_t>> byUpper;

    std::map<std::string, std::unique_ptr<Folder>> children; // by name
};

FolderCache::FolderCache(DiskInterface &disk) : m_disk(disk), m_top(std::make_unique<Folder>()) { }

FolderCache::~FolderCache() = default;

FolderCache::Folder &FolderCache::folderAt(const fs::path &folder)
{
    // Windows takes ".." away from a path before it looks at the disk, and so does the cache.
    Folder *at = m_top.get();
    for (const fs::path &part : folder.lexically_normal()) {
        if (!part.empty()) // empty after a trailing separator
            at = &child(*at, nameOf(part));
    }
    return *at;
}

FolderCache::Folder &FolderCache::child(Folder &parent, const std::string &name)
{
    std::unique_ptr<Folder> &child = parent.children[name];
    if (!child) {
        child = std::make_unique<Folder>();
        child->parent = &parent;
        child->name = name;
    }
    return *child;
}

fs::path FolderCache::pathOf(const Folder &folder)
{
    std::vector<const std::string *> names;
    for (const Folder *at = &folder; at->parent; at = at->parent)
        names.push_back(&at->name);
    fs::path path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path /= ::pathOf(**name);
    return path;
}

FolderCache::Folder &FolderCache::listed(Folder &at)
{
    if (!at.listed) {
        at.listing = m_disk.list(pathOf(at), at.error);
        at.listed = true;
    }
    return at;
}

std::optional<std::vector<DiskInterface::Entry>> FolderCache::list(const fs::path &folder,
                                                                   std::error_code &error)
{
    const Folder &at = listed(folderAt(folder));
    if (!at.listing)
        error = at.error;
    return at.listing;
}

FolderCache::Folder &FolderCache::indexed(Folder &at)
{
    listed(at);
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
        entry.id = m_entries++;
        at.entries.push_back(std::move(entry));
    }
    std::sort(at.entries.begin(), at.entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    at.byText.reserve(at.entries.size());
    at.byUpper.reserve(at.entries.size());
    for (std::size_t i = 0; i < at.entries.size(); ++i) {
        at.byText.emplace(at.entries[i].text, i);
        at.byUpper[at.entries[i].upper].push_back(i);
    }
    return at;
}

std::vector<const FolderCache::Entry *> FolderCache::named(const fs::path &folder,
                                                           std::u16string_view name)
{
    const Folder &at = indexed(folderAt(folder));
    std::vector<const Entry *> found;
    const auto same = at.byUpper.find(platform::upperCase(name));
    if (same == at.byUpper.end())
        return found;
    for (const std::size_t i : same->second)
        found.push_back(&at.entries[i]);
    return found;
}

const FolderCache::Entry *FolderCache::find(const fs::path &folder, std::u16string_view name)
{
    return findIn(folderAt(folder), name);
}

const FolderCache::Entry *FolderCache::findIn(Folder &folder, std::u16string_view name)
{
    const Folder &at = indexed(folder);
    if (const auto exact = at.byText.find(name); exact != at.byText.end())
        return &at.entries[exact->second];
    const auto same = at.byUpper.find(platform::upperCase(name));
    return same == at.byUpper.end() ? nullptr : &at.entries[same->second.front()];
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
    Folder *at = &folderAt(folder);
    for (std::size_t i = 0; i < up && at->parent && at->parent->parent; ++i)
        at = at->parent; // ".." above a root stays there
    std::u16string spelling(path);
    for (const std::size_t i : kept) {
        const Entry *entry = findIn(*at, path.substr(parts[i].start, parts[i].length));
        const bool last = i == kept.back();
        if (!entry || !(last ? entry->isFile : entry->isFolder))
            return std::nullopt;
        // Upper case maps each character to one of the same length, so a name found keeps the
        // length of the one written.
        spelling.replace(parts[i].start, parts[i].length, entry->text);
        if (last)
            return Resolved{ entry->id, spelling };
        at = &child(*at, entry->name);
    }
    return std::nullopt;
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
                    const std::string_view file =
                            std::string_view(relative).substr(relative.rfind('/') + 1);
                    if (!hasControlCharacter(relative))
                        files[platform::upperCase(utf::fromUtf8(file))].push_back(relative);
                },
                [](const std::string &) {}, // a file elsewhere is no fix for this tree
                [](const std::string &, std::error_code) {}); // what it cannot read, it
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
