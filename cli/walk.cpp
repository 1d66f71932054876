#include "walk.h"

#include "platform.h"

#include <algorithm>
#include <system_error>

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

// The folder `folder` (below the walk's start as `relative`, "" for the start itself) and every
// folder below it, as walkFiles describes.
void walkFolder(const fs::path &folder, const std::string &relative,
                const std::function<void(const std::string &)> &file,
                const std::function<void(const std::string &, const std::string &)> &unreadable)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    const auto end = fs::directory_iterator();
    for (; !error && entries != end; entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        const std::string name = nameOf(entry.path().filename());
        std::string below = relative;
        if (!below.empty())
            below += '/';
        below += name;
        std::error_code statusError;
        if (entry.is_symlink(statusError)) {
            // A link is followed only to a file: one to a folder may lead out of the tree or
            // round in a circle.
            if (entry.is_regular_file(statusError))
                file(below);
        } else if (entry.is_directory(statusError)) {
            if (!name.starts_with('.'))
                walkFolder(entry.path(), below, file, unreadable);
        } else if (entry.is_regular_file(statusError)) {
            file(below);
        }
    }
    if (error)
        unreadable(relative, error.message());
}

bool endsWithNoCase(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size()
            && std::equal(ending.begin(), ending.end(), text.end() - std::ptrdiff_t(ending.size()),
                          [](char a, char b) {
                              return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
                          });
}

} // namespace

void walkFiles(const std::string &folder, const std::function<void(const std::string &)> &file,
               const std::function<void(const std::string &, const std::string &)> &unreadable)
{
    walkFolder(pathOf(folder), "", file, unreadable);
}

bool isProjectFileName(std::string_view name)
{
    return endsWithNoCase(name, ".dpr") || endsWithNoCase(name, ".dpk");
}

std::vector<std::string>
filesOf(const std::string &argument,
        const std::function<void(const std::string &, const std::string &)> &unreadable)
{
    std::error_code error;
    if (argument == "-" || !fs::is_directory(pathOf(argument), error))
        return { argument };
    const std::string start = argument.ends_with('/') ? argument : argument + "/";
    std::vector<std::string> found;
    walkFiles(
            argument,
            [&](const std::string &relative) {
                if (isProjectFileName(relative))
                    found.push_back(start + relative);
            },
            [&](const std::string &relative, const std::string &reason) {
                const std::string name = relative.empty() ? argument : start + relative;
                unreadable(name,
                           "Cannot read folder \"" + platform::fullPath(name) + "\". " + reason);
            });
    // The names as printed, compared as whole strings byte by byte: "App.dpr" before
    // "App/Main.dpr", as '.' comes before '/', and UTF-8 keeps the order of the characters'
    // codes.
    std::sort(found.begin(), found.end());
    return found;
}
