#include "files/walk.h"

#include "common/asciicase.h"
#include "files/disk.h"
#include "files/printedname.h"
#include "platform/platform.h"

#include <algorithm>
#include <map>
#include <optional>

namespace fs = std::filesystem;

fs::path pathOf(const std::string &name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string nameOf(const fs::path &path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

namespace {

// One walk: the folder it stands in, as a path and as its path below the start, both grown
// and cut back as it goes down and up, so that a deep tree costs memory in proportion to its
// depth.
class Walk
{
public:
    Walk(DiskInterface &disk, const fs::path &start, const FileFound &file, const LinkFound &link,
         const FileFound &outside, const Unreadable &unreadable)
        : m_disk(disk), m_at(start), m_root(disk.resolve(start).value_or(start)), m_file(file),
          m_link(link), m_outside(outside), m_unreadable(unreadable)
    { }

    void walkFolder()
    {
        std::error_code error;
        const auto entries = m_disk.list(m_at, error);
        if (!entries) {
            m_unreadable(m_relative, error);
            return;
        }
        for (const DiskInterface::Entry &entry : *entries) {
            const std::size_t relativeSize = m_relative.size();
            if (!m_relative.empty())
                m_relative += '/';
            m_relative += entry.name;
            visit(entry);
            m_relative.resize(relativeSize);
        }
    }

private:
    void visit(const DiskInterface::Entry &entry)
    {
        if (entry.kind == DiskInterface::Kind::File) {
            if (!entry.isLink)
                m_file(m_relative);
            else if (const std::optional<std::string> target = inside(m_at / pathOf(entry.name)))
                m_link(m_relative, *target);
            else
                m_outside(m_relative);
        } else if (entry.kind == DiskInterface::Kind::Folder && !entry.isLink
                   && !entry.name.starts_with('.')) {
            // A link to a folder is not followed: it may lead out of the tree or round in a
            // circle.
            m_at /= pathOf(entry.name);
            walkFolder();
            m_at = m_at.parent_path();
        }
    }

    // Where the link `link` leads, every link followed, below the walk's start; nothing when
    // that is not inside it.
    std::optional<std::string> inside(const fs::path &link)
    {
        const std::optional<fs::path> target = m_disk.resolve(link);
        if (!target)
            return std::nullopt;
        auto [rootEnd, at] =
                std::mismatch(m_root.begin(), m_root.end(), target->begin(), target->end());
        if (rootEnd != m_root.end() || at == target->end())
            return std::nullopt;
        std::string below;
        for (; at != target->end(); ++at) {
            if (!below.empty())
                below += '/';
            below += nameOf(*at);
        }
        return below;
    }

    DiskInterface &m_disk;
    fs::path m_at;
    const fs::path m_root; // the start, resolved
    std::string m_relative;
    const FileFound &m_file;
    const LinkFound &m_link;
    const FileFound &m_outside;
    const Unreadable &m_unreadable;
};

} // namespace

void walkFiles(DiskInterface &disk, const fs::path &folder, const FileFound &file,
               const LinkFound &link, const FileFound &outside, const Unreadable &unreadable)
{
    Walk(disk, folder, file, link, outside, unreadable).walkFolder();
}

bool isProjectFileName(std::string_view name)
{
    return ascii::endsWithNoCase(name, std::string_view(".dpr"))
            || ascii::endsWithNoCase(name, std::string_view(".dpk"));
}

std::string ArgumentFiles::below(const std::string &name) const
{
    const std::size_t start = folder.ends_with('/') ? folder.size() : folder.size() + 1;
    return name.substr(std::min(start, name.size()));
}

ArgumentFiles filesOf(DiskInterface &disk, const std::string &argument, const Said &unreadable,
                      const Said &skipped)
{
    if (argument == "-" || disk.kindOf(pathOf(argument)) != DiskInterface::Kind::Folder)
        return { { argument }, {} };
    const std::string start = argument.ends_with('/') ? argument : argument + "/";
    std::vector<std::string> found; // below the folder
    std::vector<std::pair<std::string, std::string>> links; // below it, and where each leads
    std::vector<std::pair<std::string, std::string>> skips; // name, why
    walkFiles(
            disk, pathOf(argument),
            [&](const std::string &relative) {
                if (isProjectFileName(relative))
                    found.push_back(relative);
            },
            [&](const std::string &relative, const std::string &target) {
                if (isProjectFileName(relative))
                    links.emplace_back(relative, target);
            },
            [&](const std::string &relative) {
                if (isProjectFileName(relative))
                    skips.emplace_back(start + relative,
                                       "skipped: a link to a file outside the folder "
                                               + printedName(argument));
            },
            [&](const std::string &relative, std::error_code error) {
                const std::string name = relative.empty() ? argument : start + relative;
                const std::string full = platform::fullPath(name);
                // The name in front says which folder; a full path the system finds too long
                // would say it a second time, in kilobytes.
                unreadable(name,
                           error == std::errc::filename_too_long
                                   ? "Cannot read folder: its full path holds "
                                           + std::to_string(full.size()) + " bytes. "
                                           + error.message()
                                   : "Cannot read folder \"" + full + "\". " + error.message());
            });
    // A file reached under two names would be worked on twice, its paths taken from two
    // folders: it is worked on under its own name, or the first link's where the walk does not
    // reach it otherwise.
    std::map<std::string, std::string> workedAs; // below the folder, and the name it has
    for (const std::string &relative : found)
        workedAs.emplace(relative, relative);
    std::sort(links.begin(), links.end());
    for (const auto &[relative, target] : links) {
        const auto [taken, isNew] = workedAs.emplace(target, relative);
        if (isNew)
            found.push_back(relative);
        else
            skips.emplace_back(start + relative,
                               "skipped: a link to the file worked on as "
                                       + printedName(start + taken->second));
    }
    // The names as printed, compared as whole strings byte by byte: "App.dpr" before
    // "App/Main.dpr", as '.' comes before '/', and UTF-8 keeps the order of the characters'
    // codes.
    std::sort(skips.begin(), skips.end());
    for (const auto &[name, why] : skips)
        skipped(name, why);
    std::sort(found.begin(), found.end());
    ArgumentFiles files{ {}, argument };
    files.names.reserve(found.size());
    for (const std::string &relative : found)
        files.names.push_back(start + relative);
    return files;
}
