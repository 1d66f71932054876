#include "files/foldercache.h"

#include "common/quickorder.h"
#include "files/walk.h"
#include "platform/platform.h"
#include "platform/utf.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace fs = std::filesystem;

namespace {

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

FolderCache::FolderCache(DiskInterface &disk) : m_disk(disk), m_top(std::make_unique<Folder>()) { }

FolderCache::~FolderCache() = default;

FolderCache::Folder &FolderCache::folderAt(const fs::path &folder)
{
    if (m_lastNode && folder.native() == m_lastFolder)
        return *m_lastNode;
    Folder *at = plainFolderAt(folder.native());
    if (!at) {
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
    auto known = parent.m_children.find(name);
    if (known == parent.m_children.end()) {
        auto made = std::make_unique<Folder>();
        made->m_parent = &parent;
        made->m_name = name;
        known = parent.m_children.emplace(std::string(name), std::move(made)).first;
    }
    return *known->second;
}

FolderCache::Folder &FolderCache::below(Folder &parent, std::size_t i)
{
    Folder *&node = parent.m_below[i];
    if (!node)
        node = &child(parent, parent.m_entries[i].name);
    return *node;
}

fs::path FolderCache::pathOf(const Folder &folder)
{
    std::vector<const std::string *> names;
    for (const Folder *at = &folder; at->m_parent; at = at->m_parent)
        names.push_back(&at->m_name);
    fs::path path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path /= ::pathOf(**name);
    return path;
}

FolderCache::Folder &FolderCache::listed(Folder &at)
{
    if (!at.m_listed) {
        at.m_listing = m_disk.list(pathOf(at), at.m_error);
        at.m_listed = true;
    }
    return at;
}

std::optional<std::vector<DiskInterface::Entry>> FolderCache::list(const fs::path &folder,
                                                                   std::error_code &error)
{
    if (!folder.is_absolute())
        return listRelative(folder, error);
    const Folder &at = listed(folderAt(folder));
    if (!at.m_listing)
        error = at.m_error;
    return at.m_listing;
}

// A folder named from the current one, as the walk of a folder named on the command line names
// it, is listed as it is named. Where it and the full path of its node name one folder in one
// way, the listing is the node's: each folder of the tree is read once, by the walk or by lint.
std::optional<std::vector<DiskInterface::Entry>> FolderCache::listRelative(const fs::path &folder,
                                                                           std::error_code &error)
{
    Folder *const node = nodeNamedBy(folder);
    if (node && node->m_listed && node->m_listing)
        return node->m_listing;
    std::optional<std::vector<DiskInterface::Entry>> listing = m_disk.list(folder, error);
    if (node && !node->m_listed && listing) {
        node->m_listing = listing;
        node->m_listed = true;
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

FolderCache::Folder &FolderCache::indexed(Folder &at)
{
    if (at.m_indexed)
        return at;
    listed(at);
    at.m_indexed = true;
    if (!at.m_listing)
        return at; // what cannot be read holds no name to find
    const std::vector<DiskInterface::Entry> &listing = *at.m_listing;
    // The names' texts go one after the other into one string, followed by the upper case of
    // them all, made at once (it maps each character alone, keeping the length); the entries
    // show them once it has stopped growing.
    std::vector<std::size_t> textAt;
    textAt.reserve(listing.size() + 1);
    for (const DiskInterface::Entry &listed : listing) {
        textAt.push_back(at.m_texts.size());
        utf::appendFromUtf8(at.m_texts, listed.name);
    }
    textAt.push_back(at.m_texts.size());
    const std::size_t upperAt = at.m_texts.size();
    at.m_texts += platform::upperCase(at.m_texts);
    at.m_entries.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::u16string_view texts(at.m_texts);
        Entry entry;
        entry.name = listing[i].name;
        entry.text = texts.substr(textAt[i], textAt[i + 1] - textAt[i]);
        entry.upper = texts.substr(upperAt + textAt[i], entry.text.size());
        entry.isFolder = listing[i].kind == Kind::Folder;
        entry.isFile = listing[i].kind == Kind::File;
        entry.isLink = listing[i].isLink;
        entry.id = m_entries++;
        at.m_entries.push_back(entry);
    }
    std::sort(at.m_entries.begin(), at.m_entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    at.m_below.assign(at.m_entries.size(), nullptr);
    at.m_byText = sortedBy(at.m_entries, &Entry::text);
    at.m_byUpper = sortedBy(at.m_entries, &Entry::upper);
    return at;
}

std::vector<const FolderCache::Entry *> FolderCache::named(const fs::path &folder,
                                                           std::u16string_view name)
{
    const Folder &at = indexed(folderAt(folder));
    std::vector<const Entry *> found;
    const std::u16string upper = platform::upperCase(name);
    const auto [first, last] = entriesWith(at.m_entries, at.m_byUpper, &Entry::upper, upper);
    for (auto i = first; i != last; ++i)
        found.push_back(&at.m_entries[*i]);
    return found;
}

const FolderCache::Entry *FolderCache::find(const fs::path &folder, std::u16string_view name)
{
    Folder &at = folderAt(folder);
    const std::optional<std::size_t> i = indexOf(at, name);
    return i ? &at.m_entries[*i] : nullptr;
}

std::optional<std::size_t> FolderCache::indexOf(Folder &folder, std::u16string_view name)
{
    const Folder &at = indexed(folder);
    if (const auto found = firstWith(at.m_entries, at.m_byText, &Entry::text, name))
        return found;
    return firstWith(at.m_entries, at.m_byUpper, &Entry::upper, platform::upperCase(name));
}
