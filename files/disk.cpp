/*
 * Answers each disk question by handing it to the platform layer, turning the path into a name
 * with nameOf on the way in. Nothing is kept between calls, so asking twice reaches the platform
 * twice; FolderCache adds the memory for listings.
 */
#include "files/disk.h"

#include "files/walk.h"
#include "platform/platform.h"

#include <system_error>

namespace fs = std::filesystem;

DiskInterface::Kind RealDisk::kindOf(const fs::path &path)
{
    return platform::kindOf(nameOf(path));
}

std::optional<std::vector<DiskInterface::Entry>> RealDisk::list(const fs::path &folder,
                                                                std::error_code &error)
{
    return platform::listFolder(nameOf(folder), error);
}

std::optional<fs::path> RealDisk::resolve(const fs::path &path)
{
    const std::optional<std::string> resolved = platform::resolvedPath(nameOf(path));
    // Tested before the dereference below, since a path that leads nowhere has no name to convert
    // back.
    if (!resolved)
        return std::nullopt;
    return pathOf(*resolved);
}

std::optional<std::string> RealDisk::read(const fs::path &path, std::size_t maxBytes,
                                          std::string &reason)
{
    return platform::readFile(nameOf(path), maxBytes, reason);
}

// The path stays unnamed because `beneath` alone decides which file is opened; the base class's
// version does the reverse.
std::optional<std::string> RealDisk::readBeneath(const platform::Beneath &beneath, const fs::path &,
                                                 std::size_t maxBytes, std::string &reason,
                                                 bool &outside)
{
    return platform::readFile(beneath, maxBytes, reason, platform::FileKind::Regular, &outside);
}
