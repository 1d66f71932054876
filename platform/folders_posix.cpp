// Folders listed and names looked at through POSIX: readdir's d_type gives each name's kind
// with the listing, so that a walk costs one call per folder, not one more per name.

#include "platform/platform.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

NodeKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return NodeKind::File;
    if (S_ISDIR(mode))
        return NodeKind::Folder;
    return NodeKind::Other;
}

// The kind of the name `name` in the open folder `folder`, links followed.
NodeKind kindAt(int folder, const char *name)
{
    struct stat info;
    return ::fstatat(folder, name, &info, 0) == 0 ? kindOfMode(info.st_mode) : NodeKind::Missing;
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};

} // namespace

std::optional<std::vector<FolderEntry>> listFolder(const std::string &folder,
                                                   std::error_code &error)
{
    error.clear();
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    const int fd = ::dirfd(dir.get());
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent *found = ::readdir(dir.get());
        if (found == nullptr) {
            if (errno != 0) {
                error = std::error_code(errno, std::generic_category());
                return std::nullopt;
            }
            return entries;
        }
        const char *name = found->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FolderEntry entry;
        entry.name = name;
        switch (found->d_type) {
        case DT_REG:
            entry.kind = NodeKind::File;
            break;
        case DT_DIR:
            entry.kind = NodeKind::Folder;
            break;
        case DT_LNK:
            entry.isLink = true;
            entry.kind = kindAt(fd, name);
            break;
        case DT_UNKNOWN: {
            // Some filesystems leave the kind to a look of its own.
            struct stat info;
            if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                break; // gone since the listing
            entry.isLink = S_ISLNK(info.st_mode);
            entry.kind = entry.isLink ? kindAt(fd, name) : kindOfMode(info.st_mode);
            break;
        }
        default:
            entry.kind = NodeKind::Other;
            break;
        }
        entries.push_back(std::move(entry));
    }
}

NodeKind kindOf(const std::string &name)
{
    return kindAt(AT_FDCWD, name.c_str());
}

std::optional<std::string> resolvedPath(const std::string &name)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(
            name.empty() ? nullptr : ::realpath(name.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

} // namespace platform
