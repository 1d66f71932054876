#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class DiskInterface;

// Walking folders the way kelvane-sort does, for the folders named on its command line and for
// the project root that lint searches. File names are byte strings as platform.h describes them
// (UTF-8 on Windows); inside a walk, folders are separated by "/".

// A file name as the filesystem library takes it, and back.
std::filesystem::path pathOf(const std::string &name);
std::string nameOf(const std::filesystem::path &path);

// Says why the folder `relative` below a walk's start ("" for the start itself) cannot be read.
using Unreadable = std::function<void(const std::string &relative, std::error_code error)>;
// Hears of a file `relative` below a walk's start.
using FileFound = std::function<void(const std::string &relative)>;
// Hears of a link `relative` below a walk's start to the file `target`, also below it.
using LinkFound = std::function<void(const std::string &relative, const std::string &target)>;

// Calls `file(relative)` for every file below `folder`, with its path below it, in no
// particular order. Folders whose names start with "." are skipped, and symbolic links to
// folders are not followed. A link to a file goes to `link` with what it leads to, every link
// followed, when that lies inside `folder` (also resolved); else it is passed to `outside`, so
// that a tree cannot lead a walk to a file elsewhere. A folder that cannot be read is passed
// to `unreadable` and the walk goes on without it.
void walkFiles(DiskInterface &disk, const std::filesystem::path &folder, const FileFound &file,
               const LinkFound &link, const FileFound &outside, const Unreadable &unreadable);

// Whether `name` ends in ".dpr" or ".dpk", in any letter case.
bool isProjectFileName(std::string_view name);

// The files an argument stands for.
struct ArgumentFiles
{
    std::vector<std::string> names;
    // The folder walked as its name was written, when the argument is one; each name is it,
    // "/", and the path below it. Empty when the argument stands for itself.
    std::string folder;

    // The path below `folder` of `name`, one of `names`.
    std::string below(const std::string &name) const;
};

// The files `argument` stands for. A folder stands for the project and package files below it,
// named as the argument is written, "/", and the path below it, in the ordinal order of those
// names; an empty folder stands for none. Each file is there once, under its own name: a link
// to a file that is there already, or that an earlier link leads to, is skipped. Anything else
// (a file, "-", a name that does not exist) stands for itself, whatever its extension, so that
// reading it reports what is wrong. A folder that cannot be read is passed to
// `unreadable(name, message)`, and each link skipped (one leading outside the folder, as
// walkFiles says, or to a file already there) to `skipped(name, message)`, in the order of the
// names.
using Said = std::function<void(const std::string &name, const std::string &message)>;
ArgumentFiles filesOf(DiskInterface &disk, const std::string &argument, const Said &unreadable,
                      const Said &skipped);
