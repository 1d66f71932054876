#include "unitpaths.h"

#include "asciicase.h"
#include "disk.h"
#include "platform.h"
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

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// A path's parts: the names between separators, with where each stands in the path.
struct Part
{
    std::size_t start;
    std::size_t length;
};

std::vector<Part> partsOf(std::u16string_view path)
{
    std::vector<Part> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            parts.push_back({ start, i - start });
            start = i + 1;
        }
    }
    return parts;
}

// The names of `path`, without empty ones.
std::vector<std::u16string_view> namesOf(std::u16string_view path)
{
    std::vector<std::u16string_view> names;
    for (const Part &part : partsOf(path)) {
        if (part.length > 0)
            names.push_back(path.substr(part.start, part.length));
    }
    return names;
}

} // namespace

std::optional<std::string> uncheckable(std::u16string_view path)
{
    if (!path.empty() && isSeparator(path[0]))
        return "an absolute path is not checked";
    if (path.size() >= 2 && ascii::isLetter(path[0]) && path[1] == u':')
        return "a path with a drive letter is not checked";
    if (path.find(u"$(") != std::u16string_view::npos)
        return "a path holding $( is not checked";
    return std::nullopt;
}

std::u16string_view lastName(std::u16string_view path)
{
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

std::u16string doubledApostrophes(std::u16string_view text)
{
    std::u16string result;
    for (const char16_t c : text) {
        result += c;
        if (c == u'\'')
            result += c;
    }
    return result;
}

std::u16string singleApostrophes(std::u16string_view text)
{
    std::u16string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == u'\'' && i + 1 < text.size() && text[i + 1] == u'\'')
            ++i;
    }
    return result;
}

const std::vector<FolderCache::Entry> &FolderCache::entriesOf(const fs::path &folder)
{
    const auto known = m_folders.find(folder.native());
    if (known != m_folders.end())
        return known->second;
    std::vector<Entry> entries;
    std::string reason; // what cannot be read holds nothing lint could find
    for (const DiskInterface::Entry &listed :
         m_disk.list(folder, reason).value_or(std::vector<DiskInterface::Entry>())) {
        Entry entry;
        entry.name = listed.name;
        entry.text = utf::fromUtf8(entry.name);
        entry.upper = platform::upperCase(entry.text);
        entry.isFolder = listed.kind == DiskInterface::Kind::Folder;
        entry.isFile = listed.kind == DiskInterface::Kind::File;
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return m_folders.emplace(folder.native(), std::move(entries)).first->second;
}

const FolderCache::Entry *FolderCache::find(const fs::path &folder, std::u16string_view name)
{
    const std::u16string upper = platform::upperCase(name);
    const Entry *found = nullptr;
    for (const Entry &entry : entriesOf(folder)) {
        if (entry.text == name)
            return &entry;
        if (!found && entry.upper == upper)
            found = &entry;
    }
    return found;
}

std::optional<FolderCache::Resolved> FolderCache::resolve(const fs::path &folder,
                                                          std::u16string_view path)
{
    // Windows takes ".." and "." away from the written path before it looks at the disk, so a
    // folder that ".." leaves need not exist.
    const std::vector<Part> parts = partsOf(path);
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
        at /= "..";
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
    if (auto asWritten = resolve(folder, path))
        return asWritten;
    if (lastName(path).empty())
        return std::nullopt;
    for (const std::u16string_view extension : sourceExtensions) {
        if (auto found = resolve(folder, std::u16string(path) + std::u16string(extension))) {
            found->spelling.resize(path.size());
            return found;
        }
    }
    return std::nullopt;
}

fs::path FolderCache::rootOf(const fs::path &project)
{
    for (fs::path at = project;; at = at.parent_path()) {
        if (m_disk.kindOf(at / ".git") != DiskInterface::Kind::Missing)
            return at;
        if (at == at.parent_path() || at.parent_path().empty())
            return project;
    }
}

std::optional<std::u16string> FolderCache::findBelowRoot(const fs::path &project,
                                                         std::u16string_view name)
{
    const fs::path root = rootOf(project);
    auto known = m_roots.find(root);
    if (known == m_roots.end()) {
        std::map<std::u16string, std::vector<std::string>> files;
        walkFiles(
                m_disk, root,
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
