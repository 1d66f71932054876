#include "walk.h"

#include "asciicase.h"
#include "disk.h"
#include "platform.h"
#include "printedname.h"

#include <algorithm>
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
    Walk(DiskInterface &disk, const fs::path &start, const FileFound &file,
         const FileFound &outside, const Unreadable &unreadable)
        : m_disk(disk), m_at(start), m_root(disk.resolve(start).value_or(start)), m_file(file),
          m_outside(outside), m_unreadable(unreadable)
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
            if (!entry.isLink || leadsInside(m_at / pathOf(entry.name)))
                m_file(m_relative);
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

    // Whether the link `link` leads, every link followed, to a place inside the walk's start.
    bool leadsInside(const fs::path &link)
    {
        const std::optional<fs::path> target = m_disk.resolve(link);
        if (!target)
            return false;
        const auto [rootEnd, targetAt] =
                std::mismatch(m_root.begin(), m_root.end(), target->begin(), target->end());
        return rootEnd == m_root.end() && targetAt != target->end();
    }

    DiskInterface &m_disk;
    fs::path m_at;
    const fs::path m_root; // the start, resolved
    std::string m_relative;
    const FileFound &m_file;
    const FileFound &m_outside;
    const Unreadable &m_unreadable;
};

} // namespace

void walkFiles(DiskInterface &disk, const fs::path &folder, const FileFound &file,
               const FileFound &outside, const Unreadable &unreadable)
{
    Walk(disk, folder, file, outside, unreadable).walkFolder();
}

bool isProjectFileName(std::string_view name)
{
    return ascii::endsWithNoCase(name, std::string_view(".dpr"))
            || ascii::endsWithNoCase(name, std::string_view(".dpk"));
}

std::vector<std::string> filesOf(DiskInterface &disk, const std::string &argument,
                                 const Said &unreadable, const Said &outside)
{
    if (argument == "-" || disk.kindOf(pathOf(argument)) != DiskInterface::Kind::Folder)
        return { argument };
    const std::string start = argument.ends_with('/') ? argument : argument + "/";
    std::vector<std::string> found;
    walkFiles(
            disk, pathOf(argument),
            [&](const std::string &relative) {
                if (isProjectFileName(relative))
                    found.push_back(start + relative);
            },
            [&](const std::string &relative) {
                if (isProjectFileName(relative))
                    outside(start + relative,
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
    // The names as printed, compared as whole strings byte by byte: "App.dpr" before
    // "App/Main.dpr", as '.' comes before '/', and UTF-8 keeps the order of the characters'
    // codes.
    std::sort(found.begin(), found.end());
    return found;
}
