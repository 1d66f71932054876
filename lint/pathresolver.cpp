/*
 * Finds the file a written unit path leads to by walking the cached folders, and notes where its
 * spelling differs from the disk's. resolveUnit hands resolvePath the path as written, then with
 * each source extension, and the first hit wins. resolvePath first reduces the path as text and
 * only then looks names up. Its working vectors are members that each call overwrites, so one
 * object cannot resolve two paths at once. fileAfterLinks takes such a result and gives an id by
 * which paths through different links can be compared.
 */
#include "lint/pathresolver.h"

#include "common/quickorder.h"
#include "files/walk.h"
#include "platform/utf.h"

namespace fs = std::filesystem;

PathResolver::PathResolver(FolderCache &folders) : m_folders(folders) { }

std::optional<PathResolver::Resolved> PathResolver::resolvePath(const fs::path &folder,
                                                                std::u16string_view path)
{
    // Windows takes ".." and "." away from the written path before it looks at the disk, so a
    // folder that ".." leaves need not exist.
    partsOf(path, m_parts);
    // For "..\a\.\b\..\U.pas" this keeps "a" and "U.pas" and leaves up at 1.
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
    // The last name kept must also end the path: "a\b\.." keeps "a", which ends at 1 of 6
    // characters, so it names a folder.
    if (m_kept.empty()
        || m_parts[m_kept.back()].start + m_parts[m_kept.back()].length != path.size())
        return std::nullopt; // no name at the end: no file
    FolderCache::Folder *at = &m_folders.folderAt(folder);
    // Stops at a folder whose parent has no parent, so the topmost node is never searched.
    for (std::size_t i = 0; i < up && at->parent() && at->parent()->parent(); ++i)
        at = at->parent(); // ".." above a root stays there
    m_found.clear();
    bool throughLink = false;
    for (const std::size_t i : m_kept) {
        const std::optional<std::size_t> found =
                m_folders.indexOf(*at, path.substr(m_parts[i].start, m_parts[i].length));
        const bool last = i == m_kept.back();
        if (!found || !(last ? at->entries()[*found].isFile : at->entries()[*found].isFolder))
            return std::nullopt;
        // These pointers are read after the loop, so entries must stay in place while below() goes
        // on to further folders.
        m_found.push_back(&at->entries()[*found]);
        throughLink = throughLink || m_found.back()->isLink;
        if (!last)
            at = &m_folders.below(*at, *found);
    }
    Resolved resolved{ m_found.back()->id, std::nullopt, throughLink, at,
                       std::size_t(m_found.back() - at->entries().data()) };
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        const PathPart &part = m_parts[m_kept[k]];
        if (sameText(path.substr(part.start, part.length), m_found[k]->text))
            continue;
        // Upper case maps each character to one of the same length, so a name found keeps the
        // length of the one written.
        if (!resolved.respelt)
            resolved.respelt.emplace(path);
        // Equal lengths also keep the offsets of later parts valid in the copy.
        resolved.respelt->replace(part.start, part.length, m_found[k]->text);
    }
    return resolved;
}

std::optional<PathResolver::Resolved> PathResolver::resolveUnit(const fs::path &folder,
                                                                std::u16string_view path)
{
    if (auto asWritten = resolvePath(folder, path))
        return asWritten;
    // Without a last name, "a\" would become "a\.pas" and could match a file called ".pas".
    if (lastName(path).empty())
        return std::nullopt;
    for (const std::u16string_view extension : sourceExtensions) {
        m_withExtension.assign(path).append(extension);
        if (auto found = resolvePath(folder, m_withExtension)) {
            if (found->respelt) {
                // "unit1" found as "Unit1.PAS" gives "Unit1"; "Unit1" found so differs only in the
                // extension, and respelt is dropped.
                found->respelt->resize(path.size()); // the extension added is not written
                if (*found->respelt == path)
                    found->respelt.reset();
            }
            return found;
        }
    }
    return std::nullopt;
}

std::size_t PathResolver::fileAfterLinks(const Resolved &resolved)
{
    if (!resolved.folder)
        return resolved.file;
    const auto known = m_afterLinks.find(resolved.file);
    if (known != m_afterLinks.end())
        return known->second;
    std::size_t file = resolved.file;
    const FolderCache::Entry &entry = resolved.folder->entries()[resolved.index];
    if (const auto target = m_folders.resolve(FolderCache::pathOf(*resolved.folder)
                                              / pathOf(std::string(entry.name)))) {
        // The target is looked up in the cache again so that its id is comparable with those of
        // other entries.
        FolderCache::Folder &at = m_folders.folderAt(target->parent_path());
        const std::string name = nameOf(target->filename());
        if (const auto found = m_folders.indexOf(at, utf::fromUtf8(name));
            found && at.entries()[*found].isFile)
            file = at.entries()[*found].id;
    }
    // A target that could not be found is remembered too, under the entry's own id.
    m_afterLinks.emplace(resolved.file, file);
    return file;
}
