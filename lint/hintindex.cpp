#include "lint/hintindex.h"

#include "common/asciicase.h"
#include "files/walk.h"
#include "lint/unitpaths.h"
#include "platform/platform.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool hasControlCharacter(std::string_view name)
{
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; });
}

} // namespace

// The files below a root, by the upper case of their names. Their paths are kept as their
// folder's and their own name, so that a large tree costs little more than its names.
struct HintIndex::FilesByName
{
    struct File
    {
        std::size_t hash; // of the name's upper case: sorting and finding by it spares texts
        std::size_t nameAt; // in `names`
        std::uint32_t nameLength;
        std::uint32_t folder; // in `folders`
    };
    std::vector<std::string> folders; // below the root, "/" between names; "" for the root
    std::string names;
    std::vector<File> files; // in the order of their hashes
    // Those never offered, a control character in their path: kept so that the reason no file
    // is offered can be told. In the order of their hashes too.
    std::vector<File> withheld;

    std::string_view nameOf(const File &file) const
    {
        return std::string_view(names).substr(file.nameAt, file.nameLength);
    }
    static std::size_t hashOf(std::u16string_view upper)
    {
        return std::hash<std::u16string_view>()(upper);
    }
    // How many of `list` are named `name`, or `name` with ".pas" or ".pp" added (any letter
    // case); `found` is the last of them.
    std::size_t countNamed(const std::vector<File> &list, std::u16string_view name,
                           const File *&found) const;
    // The path below the root of `file`.
    std::string pathOf(const File &file) const
    {
        const std::string_view name = nameOf(file);
        const std::string &folder = folders[file.folder];
        return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
    }
};

HintIndex::HintIndex(FolderCache &folders) : m_folders(folders) { }

HintIndex::~HintIndex() = default;

const HintIndex::Folder *HintIndex::gitRootOf(Folder &start, const fs::path &path)
{
    std::vector<const Folder *> asked;
    const Folder *root = nullptr;
    Folder *node = &start;
    for (fs::path at = path;; at = at.parent_path(), node = node->parent()) {
        if (const auto known = m_gitRoot.find(node); known != m_gitRoot.end()) {
            root = known->second;
            break;
        }
        asked.push_back(node);
        if (holdsGit(*node, at)) {
            root = node;
            break;
        }
        if (at == at.parent_path() || at.parent_path().empty() || !node->parent())
            break;
    }
    for (const Folder *folder : asked)
        m_gitRoot.emplace(folder, root);
    return root;
}

bool HintIndex::holdsGit(const Folder &folder, const fs::path &path)
{
    // The listing tells surely when it holds ".git", or no name a system that ignores letter
    // case could take for it (".GIT", or one of other letters): the folders of a tree walked
    // are not asked again.
    if (const std::vector<DiskInterface::Entry> *listing = folder.listing()) {
        bool doubtful = false;
        for (const DiskInterface::Entry &entry : *listing) {
            if (entry.name == ".git")
                return entry.kind != DiskInterface::Kind::Missing;
            if (entry.name.starts_with('.')
                && (ascii::equalNoCase(std::string_view(entry.name), std::string_view(".git"))
                    || std::any_of(entry.name.begin(), entry.name.end(),
                                   [](char c) { return (c & 0x80) != 0; })))
                doubtful = true;
        }
        if (!doubtful)
            return false;
    }
    return m_folders.kindOf(path / ".git") != DiskInterface::Kind::Missing;
}

fs::path HintIndex::rootOf(const fs::path &project)
{
    Folder &node = m_folders.folderAt(project);
    const auto known = m_rootOf.find(&node);
    if (known != m_rootOf.end())
        return known->second;
    const Folder *git = gitRootOf(node, project);
    const fs::path root = git ? FolderCache::pathOf(*git) : project;
    m_rootOf.emplace(&node, root);
    return root;
}

std::unique_ptr<HintIndex::FilesByName> HintIndex::filesBelow(const fs::path &root)
{
    auto index = std::make_unique<FilesByName>();
    std::optional<fs::path> resolvedRoot; // asked for at the first link
    // Whether the link `name` in `folder` leads, every link followed, to a place inside the root.
    const auto leadsInside = [&](const Folder &folder, std::string_view name) {
        if (!resolvedRoot)
            resolvedRoot = m_folders.resolve(root).value_or(root);
        const std::optional<fs::path> target =
                m_folders.resolve(FolderCache::pathOf(folder) / pathOf(std::string(name)));
        if (!target)
            return false;
        const auto [rootEnd, targetAt] = std::mismatch(resolvedRoot->begin(), resolvedRoot->end(),
                                                       target->begin(), target->end());
        return rootEnd == resolvedRoot->end() && targetAt != target->end();
    };
    // The folders as a walk of the root takes them, from the names the cache holds: files, and
    // links to files inside the root, are kept; folders that are neither links nor hidden are
    // gone into. What cannot be read, it cannot suggest, and a file elsewhere is no fix for this
    // tree.
    std::string relative; // the folder's path below the root, "/" between names
    const auto walk = [&](const auto &self, Folder &folder) -> void {
        m_folders.indexed(folder);
        if (!folder.listing())
            return;
        const bool controlInFolder = hasControlCharacter(relative);
        // The folder's index in index->folders, once it has a file.
        std::optional<std::uint32_t> kept;
        const std::vector<FolderCache::Entry> &entries = folder.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const FolderCache::Entry &entry = entries[i];
            if (entry.isFile) {
                if (entry.isLink && !leadsInside(folder, entry.name))
                    continue;
                const bool withheld = controlInFolder || hasControlCharacter(entry.name);
                if (!kept) {
                    kept = std::uint32_t(index->folders.size());
                    index->folders.push_back(relative);
                }
                FilesByName::File file{};
                file.hash = FilesByName::hashOf(entry.upper);
                file.nameAt = index->names.size();
                file.nameLength = std::uint32_t(entry.name.size());
                file.folder = *kept;
                index->names += entry.name;
                (withheld ? index->withheld : index->files).push_back(file);
            } else if (entry.isFolder && !entry.isLink && !entry.name.starts_with('.')) {
                const std::size_t size = relative.size();
                if (!relative.empty())
                    relative += '/';
                relative += entry.name;
                self(self, m_folders.below(folder, i));
                relative.resize(size);
            }
        }
    };
    walk(walk, m_folders.folderAt(root));
    for (std::vector<FilesByName::File> *list : { &index->files, &index->withheld })
        std::sort(list->begin(), list->end(),
                  [](const FilesByName::File &a, const FilesByName::File &b) {
                      return a.hash < b.hash;
                  });
    return index;
}

std::size_t HintIndex::FilesByName::countNamed(const std::vector<File> &list,
                                               std::u16string_view name, const File *&found) const
{
    std::size_t count = 0;
    const std::u16string upper = platform::upperCase(name);
    for (const std::u16string_view added :
         { std::u16string_view(), sourceExtensions[0], sourceExtensions[1] }) {
        const std::u16string wanted = upper + platform::upperCase(added);
        File key{};
        key.hash = hashOf(wanted);
        const auto [first, last] =
                std::equal_range(list.begin(), list.end(), key,
                                 [](const File &a, const File &b) { return a.hash < b.hash; });
        for (auto file = first; file != last; ++file) {
            if (platform::upperCase(utf::fromUtf8(nameOf(*file))) != wanted)
                continue; // another name of the same hash
            found = &*file;
            ++count;
        }
    }
    return count;
}

const HintIndex::FilesByName &HintIndex::filesBelowRootOf(const fs::path &project)
{
    const fs::path root = rootOf(project);
    auto known = m_roots.find(root.native());
    if (known == m_roots.end())
        known = m_roots.emplace(root.native(), filesBelow(root)).first;
    return *known->second;
}

bool HintIndex::withheldBelowRoot(const fs::path &project, std::u16string_view name)
{
    const FilesByName &files = filesBelowRootOf(project);
    const FilesByName::File *found = nullptr;
    return files.countNamed(files.files, name, found) == 0
            && files.countNamed(files.withheld, name, found) == 1;
}

std::optional<std::u16string> HintIndex::findBelowRoot(const fs::path &project,
                                                       std::u16string_view name)
{
    const FilesByName &files = filesBelowRootOf(project);
    const FilesByName::File *only = nullptr;
    if (files.countNamed(files.files, name, only) != 1)
        return std::nullopt;
    const fs::path root = rootOf(project);

    // From `project` up to where it meets the file's path below the root, then down to it.
    const std::u16string below = utf::fromUtf8(files.pathOf(*only));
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
