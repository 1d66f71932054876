#include "lint/foldercache.h"

#include "common/asciicase.h"
#include "common/quickorder.h"
#include "files/walk.h"
#include "lint/unitpaths.h"
#include "platform/platform.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace fs = std::filesystem;

namespace {

// What the compilers add to a unit path that names no file, in the order they try them.
constexpr std::u16string_view sourceExtensions[] = { u".pas", u".pp" };

bool hasControlCharacter(std::string_view name)
{
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return (c >= 0 && c < 0x20) || c == 0x7F; });
}

using Entries = std::vector<FolderCache::Entry>;
using Key = std::u16string_view FolderCache::Entry::*;

// Indices of entries in the quick order of one of their texts.
std::vector<std::size_t> sortedBy(const Entries &entries, Key key)
{
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so that names of one text stay in the order of the names.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return quickLess(entries[a].*key, entries[b].*key);
    });
    return order;
}

// The indices in `order` (sortedBy `key`) of the entries whose `key` is `value`.
std::pair<std::vector<std::size_t>::const_iterator, std::vector<std::size_t>::const_iterator>
entriesWith(const Entries &entries, const std::vector<std::size_t> &order, Key key,
            std::u16string_view value)
{
    struct Order
    {
        const Entries &entries;
        Key key;
        bool operator()(std::size_t a, std::u16string_view b) const
        {
            return quickLess(entries[a].*key, b);
        }
        bool operator()(std::u16string_view a, std::size_t b) const
        {
            return quickLess(a, entries[b].*key);
        }
    };
    return std::equal_range(order.begin(), order.end(), value, Order{ entries, key });
}

// The index of the first entry in `order` (sortedBy `key`) whose `key` is `value`; nothing for
// none. Only the first is wanted where a name is found, not the range.
std::optional<std::size_t> firstWith(const Entries &entries, const std::vector<std::size_t> &order,
                                     Key key, std::u16string_view value)
{
    const auto at = std::lower_bound(
            order.begin(), order.end(), value,
            [&](std::size_t a, std::u16string_view b) { return quickLess(entries[a].*key, b); });
    if (at == order.end() || !sameText(entries[*at].*key, value))
        return std::nullopt;
    return *at;
}

// A name of a system's path as the cache keeps names (UTF-8): the same bytes where the system's
// names are bytes.
template<typename Char>
auto keptName(std::basic_string_view<Char> name)
{
    if constexpr (std::is_same_v<Char, char>)
        return name;
    else
        return nameOf(fs::path(name));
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
    std::vector<Entry> entries; // in the ordinal order of their names; their names in `listing`
    std::u16string texts; // every entry's text and upper case, which they show
    std::vector<Folder *> below; // the node of each entry's folder, once gone into
    // Indices into `entries` in the order of their names as they are, and of their upper case
    // (sortedBy), so that those of one upper case stand in the order of their names: a name
    // spelt as on disk, the common case, is found without upper-casing it. Sorted indices cost
    // a folder of many files little more than its names.
    std::vector<std::size_t> byText;
    std::vector<std::size_t> byUpper;

    // Whether it holds ".git", once asked, and the nearest folder at or above it that does.
    bool gitAsked = false;
    const Folder *gitRoot = nullptr;

    std::map<std::string, std::unique_ptr<Folder>, std::less<>> children; // by name
};

// The files below a root, by the upper case of their names, for the hint search. Their paths
// are kept as their folder's and their own name, so that a large tree costs little more than
// its names.
struct FolderCache::FilesByName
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

FolderCache::FolderCache(DiskInterface &disk) : m_disk(disk), m_top(std::make_unique<Folder>()) { }

FolderCache::~FolderCache() = default;

FolderCache::Folder &FolderCache::folderAt(const fs::path &folder)
{
    if (m_lastNode && folder.native() == m_lastFolder)
        return *m_lastNode;
    Folder *at = plainFolderAt(folder.native());
    if (!at) {
        // Windows takes ".." away from a path before it looks at the disk, and so does the cache.
        at = m_top.get();
        for (const fs::path &part : folder.lexically_normal()) {
            if (!part.empty()) // empty after a trailing separator
                at = &child(*at, nameOf(part));
        }
    }
    m_lastFolder = folder.native();
    m_lastNode = at;
    return *at;
}

FolderCache::Folder *FolderCache::plainFolderAt(const fs::path::string_type &folder)
{
    // Only "/" and names, each after one "/" ("." among them), and only where "/" is the
    // system's own separator: elsewhere the normal form changes the separators.
    using Text = std::basic_string_view<fs::path::value_type>;
    constexpr auto slash = fs::path::value_type('/');
    if (fs::path::preferred_separator != slash || folder.empty() || folder[0] != slash
        || (folder.size() > 1 && folder[1] == slash))
        return nullptr;
    Folder *at = &child(*m_top, "/");
    for (std::size_t start = 1; start < folder.size();) {
        std::size_t end = folder.find(slash, start);
        if (end == Text::npos)
            end = folder.size();
        const Text name = Text(folder).substr(start, end - start);
        constexpr auto dot = fs::path::value_type('.');
        if (name.empty() || (name.size() == 2 && name[0] == dot && name[1] == dot)
            || (end + 1 < folder.size() && folder[end + 1] == slash))
            return nullptr; // "..", or a doubled separator
        if (name.size() != 1 || name[0] != dot) // "." is the folder it stands in
            at = &child(*at, keptName(name));
        start = end + 1;
    }
    return at;
}

FolderCache::Folder &FolderCache::child(Folder &parent, std::string_view name)
{
    auto known = parent.children.find(name);
    if (known == parent.children.end()) {
        auto made = std::make_unique<Folder>();
        made->parent = &parent;
        made->name = name;
        known = parent.children.emplace(std::string(name), std::move(made)).first;
    }
    return *known->second;
}

FolderCache::Folder &FolderCache::below(Folder &parent, std::size_t i)
{
    Folder *&node = parent.below[i];
    if (!node)
        node = &child(parent, parent.entries[i].name);
    return *node;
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
    if (!folder.is_absolute())
        return listRelative(folder, error);
    const Folder &at = listed(folderAt(folder));
    if (!at.listing)
        error = at.error;
    return at.listing;
}

// A folder named from the current one, as the walk of a folder named on the command line names
// it, is listed as it is named. Where it and the full path of its node name one folder in one
// way, the listing is the node's: each folder of the tree is read once, by the walk or by lint.
std::optional<std::vector<DiskInterface::Entry>> FolderCache::listRelative(const fs::path &folder,
                                                                           std::error_code &error)
{
    Folder *const node = nodeNamedBy(folder);
    if (node && node->listed && node->listing)
        return node->listing;
    std::optional<std::vector<DiskInterface::Entry>> listing = m_disk.list(folder, error);
    if (node && !node->listed && listing) {
        node->listing = listing;
        node->listed = true;
    }
    return listing;
}

FolderCache::Folder *FolderCache::nodeNamedBy(const fs::path &relative)
{
    // ".." goes up from where a link leads, as the system reads it; the cache takes it away.
    if (relative.has_root_name() || relative.has_root_directory()
        || std::any_of(relative.begin(), relative.end(),
                       [](const fs::path &part) { return part == ".."; }))
        return nullptr;
    const fs::path &current = currentFolder();
    // A path too long to be opened whole is opened relative only.
    const std::size_t longest = platform::longestPath();
    if (current.empty() || relative.native().size() > longest
        || current.native().size() + 1 + relative.native().size() > longest)
        return nullptr;
    return &folderAt(current / relative);
}

const fs::path &FolderCache::currentFolder()
{
    if (!m_currentFolder) {
        std::error_code unknown;
        m_currentFolder = fs::current_path(unknown);
    }
    return *m_currentFolder;
}

FolderCache::Folder &FolderCache::indexed(Folder &at)
{
    if (at.indexed)
        return at;
    listed(at);
    at.indexed = true;
    if (!at.listing)
        return at; // what cannot be read holds nothing lint could find
    const std::vector<DiskInterface::Entry> &listing = *at.listing;
    // The names' texts go one after the other into one string, followed by the upper case of
    // them all, made at once (it maps each character alone, keeping the length); the entries
    // show them once it has stopped growing.
    std::vector<std::size_t> textAt;
    textAt.reserve(listing.size() + 1);
    for (const DiskInterface::Entry &listed : listing) {
        textAt.push_back(at.texts.size());
        utf::appendFromUtf8(at.texts, listed.name);
    }
    textAt.push_back(at.texts.size());
    const std::size_t upperAt = at.texts.size();
    at.texts += platform::upperCase(at.texts);
    at.entries.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::u16string_view texts(at.texts);
        Entry entry;
        entry.name = listing[i].name;
        entry.text = texts.substr(textAt[i], textAt[i + 1] - textAt[i]);
        entry.upper = texts.substr(upperAt + textAt[i], entry.text.size());
        entry.isFolder = listing[i].kind == Kind::Folder;
        entry.isFile = listing[i].kind == Kind::File;
        entry.isLink = listing[i].isLink;
        entry.id = m_entries++;
        at.entries.push_back(entry);
    }
    std::sort(at.entries.begin(), at.entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    at.below.assign(at.entries.size(), nullptr);
    at.byText = sortedBy(at.entries, &Entry::text);
    at.byUpper = sortedBy(at.entries, &Entry::upper);
    return at;
}

std::vector<const FolderCache::Entry *> FolderCache::named(const fs::path &folder,
                                                           std::u16string_view name)
{
    const Folder &at = indexed(folderAt(folder));
    std::vector<const Entry *> found;
    const std::u16string upper = platform::upperCase(name);
    const auto [first, last] = entriesWith(at.entries, at.byUpper, &Entry::upper, upper);
    for (auto i = first; i != last; ++i)
        found.push_back(&at.entries[*i]);
    return found;
}

const FolderCache::Entry *FolderCache::find(const fs::path &folder, std::u16string_view name)
{
    Folder &at = folderAt(folder);
    const std::optional<std::size_t> i = findIn(at, name);
    return i ? &at.entries[*i] : nullptr;
}

std::optional<std::size_t> FolderCache::findIn(Folder &folder, std::u16string_view name)
{
    const Folder &at = indexed(folder);
    if (const auto found = firstWith(at.entries, at.byText, &Entry::text, name))
        return found;
    return firstWith(at.entries, at.byUpper, &Entry::upper, platform::upperCase(name));
}

std::optional<FolderCache::Resolved> FolderCache::resolvePath(const fs::path &folder,
                                                              std::u16string_view path)
{
    // Windows takes ".." and "." away from the written path before it looks at the disk, so a
    // folder that ".." leaves need not exist.
    partsOf(path, m_parts);
    m_kept.clear(); // indices of the parts that name folders and the file
    std::size_t up = 0; // ".." parts left over above `folder`
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const std::u16string_view name = path.substr(m_parts[i].start, m_parts[i].length);
        if (name.empty() || name == u".")
            continue;
        if (name != u"..")
            m_kept.push_back(i);
        else if (!m_kept.empty())
            m_kept.pop_back();
        else
            ++up;
    }
    if (m_kept.empty()
        || m_parts[m_kept.back()].start + m_parts[m_kept.back()].length != path.size())
        return std::nullopt; // no name at the end: no file
    Folder *at = &folderAt(folder);
    for (std::size_t i = 0; i < up && at->parent && at->parent->parent; ++i)
        at = at->parent; // ".." above a root stays there
    m_found.clear();
    bool throughLink = false;
    for (const std::size_t i : m_kept) {
        const std::optional<std::size_t> found =
                findIn(*at, path.substr(m_parts[i].start, m_parts[i].length));
        const bool last = i == m_kept.back();
        if (!found || !(last ? at->entries[*found].isFile : at->entries[*found].isFolder))
            return std::nullopt;
        m_found.push_back(&at->entries[*found]);
        throughLink = throughLink || m_found.back()->isLink;
        if (!last)
            at = &below(*at, *found);
    }
    Resolved resolved{ m_found.back()->id, std::nullopt, throughLink, at,
                       std::size_t(m_found.back() - at->entries.data()) };
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        const PathPart &part = m_parts[m_kept[k]];
        if (sameText(path.substr(part.start, part.length), m_found[k]->text))
            continue;
        // Upper case maps each character to one of the same length, so a name found keeps the
        // length of the one written.
        if (!resolved.respelt)
            resolved.respelt.emplace(path);
        resolved.respelt->replace(part.start, part.length, m_found[k]->text);
    }
    return resolved;
}

std::optional<FolderCache::Resolved> FolderCache::resolveUnit(const fs::path &folder,
                                                              std::u16string_view path)
{
    if (auto asWritten = resolvePath(folder, path))
        return asWritten;
    if (lastName(path).empty())
        return std::nullopt;
    for (const std::u16string_view extension : sourceExtensions) {
        m_withExtension.assign(path).append(extension);
        if (auto found = resolvePath(folder, m_withExtension)) {
            if (found->respelt) {
                found->respelt->resize(path.size()); // the extension added is not written
                if (*found->respelt == path)
                    found->respelt.reset();
            }
            return found;
        }
    }
    return std::nullopt;
}

std::size_t FolderCache::fileAfterLinks(const Resolved &resolved)
{
    if (!resolved.folder)
        return resolved.file;
    const auto known = m_afterLinks.find(resolved.file);
    if (known != m_afterLinks.end())
        return known->second;
    std::size_t file = resolved.file;
    const Entry &entry = resolved.folder->entries[resolved.index];
    if (const auto target =
                m_disk.resolve(pathOf(*resolved.folder) / ::pathOf(std::string(entry.name)))) {
        Folder &at = folderAt(target->parent_path());
        const std::string name = nameOf(target->filename());
        if (const auto found = findIn(at, utf::fromUtf8(name)); found && at.entries[*found].isFile)
            file = at.entries[*found].id;
    }
    m_afterLinks.emplace(resolved.file, file);
    return file;
}

const FolderCache::Folder *FolderCache::gitRootOf(Folder &start, const fs::path &path)
{
    // The folders above are asked once however many project folders share them.
    std::vector<Folder *> asked;
    const Folder *root = nullptr;
    Folder *node = &start;
    for (fs::path at = path;; at = at.parent_path(), node = node->parent) {
        if (node->gitAsked) {
            root = node->gitRoot;
            break;
        }
        asked.push_back(node);
        if (holdsGit(*node, at)) {
            root = node;
            break;
        }
        if (at == at.parent_path() || at.parent_path().empty() || !node->parent)
            break;
    }
    for (Folder *folder : asked) {
        folder->gitAsked = true;
        folder->gitRoot = root;
    }
    return root;
}

bool FolderCache::holdsGit(const Folder &folder, const fs::path &path)
{
    // The listing tells surely when it holds ".git", or no name a system that ignores letter
    // case could take for it (".GIT", or one of other letters): the folders of a tree walked
    // are not asked again.
    if (folder.listed && folder.listing) {
        bool doubtful = false;
        for (const DiskInterface::Entry &entry : *folder.listing) {
            if (entry.name == ".git")
                return entry.kind != Kind::Missing;
            if (entry.name.starts_with('.')
                && (ascii::equalNoCase(std::string_view(entry.name), std::string_view(".git"))
                    || std::any_of(entry.name.begin(), entry.name.end(),
                                   [](char c) { return (c & 0x80) != 0; })))
                doubtful = true;
        }
        if (!doubtful)
            return false;
    }
    return m_disk.kindOf(path / ".git") != Kind::Missing;
}

fs::path FolderCache::rootOf(const fs::path &project)
{
    Folder &node = folderAt(project);
    const auto known = m_rootOf.find(&node);
    if (known != m_rootOf.end())
        return known->second;
    const Folder *git = gitRootOf(node, project);
    const fs::path root = git ? pathOf(*git) : project;
    m_rootOf.emplace(&node, root);
    return root;
}

std::unique_ptr<FolderCache::FilesByName> FolderCache::filesBelow(const fs::path &root)
{
    auto index = std::make_unique<FilesByName>();
    std::optional<fs::path> resolvedRoot; // asked for at the first link
    // Whether the link `name` in `folder` leads, every link followed, to a place inside the root.
    const auto leadsInside = [&](const Folder &folder, std::string_view name) {
        if (!resolvedRoot)
            resolvedRoot = m_disk.resolve(root).value_or(root);
        const std::optional<fs::path> target =
                m_disk.resolve(pathOf(folder) / ::pathOf(std::string(name)));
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
        indexed(folder);
        if (!folder.listing)
            return;
        const bool controlInFolder = hasControlCharacter(relative);
        // The folder's index in index->folders, once it has a file.
        std::optional<std::uint32_t> kept;
        for (std::size_t i = 0; i < folder.entries.size(); ++i) {
            const Entry &entry = folder.entries[i];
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
                self(self, below(folder, i));
                relative.resize(size);
            }
        }
    };
    walk(walk, folderAt(root));
    for (std::vector<FilesByName::File> *list : { &index->files, &index->withheld })
        std::sort(list->begin(), list->end(),
                  [](const FilesByName::File &a, const FilesByName::File &b) {
                      return a.hash < b.hash;
                  });
    return index;
}

std::size_t FolderCache::FilesByName::countNamed(const std::vector<File> &list,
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

const FolderCache::FilesByName &FolderCache::filesBelowRootOf(const fs::path &project)
{
    const fs::path root = rootOf(project);
    auto known = m_roots.find(root.native());
    if (known == m_roots.end())
        known = m_roots.emplace(root.native(), filesBelow(root)).first;
    return *known->second;
}

bool FolderCache::withheldBelowRoot(const fs::path &project, std::u16string_view name)
{
    const FilesByName &files = filesBelowRootOf(project);
    const FilesByName::File *found = nullptr;
    return files.countNamed(files.files, name, found) == 0
            && files.countNamed(files.withheld, name, found) == 1;
}

std::optional<std::u16string> FolderCache::findBelowRoot(const fs::path &project,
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
