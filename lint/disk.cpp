#include "disk.h"

#include "platform.h"
#include "walk.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

DiskInterface::Kind kindOfStatus(const fs::file_status &status)
{
    switch (status.type()) {
    case fs::file_type::regular:
        return DiskInterface::Kind::File;
    case fs::file_type::directory:
        return DiskInterface::Kind::Folder;
    case fs::file_type::not_found:
    case fs::file_type::none:
    case fs::file_type::unknown:
        return DiskInterface::Kind::Missing;
    default:
        return DiskInterface::Kind::Other;
    }
}

} // namespace

DiskInterface::Kind RealDisk::kindOf(const fs::path &path)
{
    std::error_code error;
    return kindOfStatus(fs::status(path, error));
}

std::optional<std::vector<DiskInterface::Entry>> RealDisk::list(const fs::path &folder,
                                                                std::error_code &error)
{
    std::vector<Entry> entries;
    error.clear();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        Entry entry;
        entry.name = nameOf(it->path().filename());
        // The kind the folder's listing gives costs nothing more; a link's target, and the
        // rare kind the listing leaves open, need a look of their own.
        entry.isLink = it->is_symlink(statusError);
        if (!entry.isLink && it->is_regular_file(statusError))
            entry.kind = Kind::File;
        else if (!entry.isLink && it->is_directory(statusError))
            entry.kind = Kind::Folder;
        else
            entry.kind = kindOfStatus(it->status(statusError));
        entries.push_back(std::move(entry));
    }
    if (error)
        return std::nullopt;
    return entries;
}

std::optional<fs::path> RealDisk::resolve(const fs::path &path)
{
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return resolved;
}

std::optional<std::string> RealDisk::read(const fs::path &path, std::size_t maxBytes,
                                          std::string &reason)
{
    return platform::readFile(nameOf(path), maxBytes, reason);
}

std::optional<std::string> RealDisk::readBeneath(const platform::Beneath &beneath, const fs::path &,
                                                 std::size_t maxBytes, std::string &reason,
                                                 bool &outside)
{
    return platform::readFile(beneath, maxBytes, reason, platform::FileKind::Regular, &outside);
}
