#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {
struct Beneath;
}

// All that lint and the folder walks read of the disk: what a path names, a folder's names,
// where a path leads once its links are followed, a file's bytes. `RealDisk` answers from the
// system; the tests answer from a tree in memory, so that the rules over the disk are tested
// without one. File names are as platform.h describes them.
class DiskInterface
{
public:
    // What a path names, and a name in a folder with it: as the platform's listing gives them.
    using Kind = platform::NodeKind;
    using Entry = platform::FolderEntry;

    virtual ~DiskInterface() = default;

    // What `path` names, links followed.
    virtual Kind kindOf(const std::filesystem::path &path) = 0;

    // The names in `folder` but "." and "..", in no particular order; nothing, with `error` set,
    // when it cannot be read.
    virtual std::optional<std::vector<Entry>> list(const std::filesystem::path &folder,
                                                   std::error_code &error) = 0;

    // `path` made absolute, with every link and every "." and ".." followed; nothing when it
    // leads nowhere.
    virtual std::optional<std::filesystem::path> resolve(const std::filesystem::path &path) = 0;

    // The bytes of the regular file `path`, at most `maxBytes` of them; nothing, with `reason`
    // set, when it cannot be read.
    virtual std::optional<std::string> read(const std::filesystem::path &path, std::size_t maxBytes,
                                            std::string &reason) = 0;

    // The same for the file `path`, found below a folder held open as `beneath` says, read
    // through that folder: nothing, with `outside` set, where its name leads out of it. A disk
    // that nothing changes while it is read reads `path`.
    virtual std::optional<std::string> readBeneath(const platform::Beneath &beneath,
                                                   const std::filesystem::path &path,
                                                   std::size_t maxBytes, std::string &reason,
                                                   bool &outside)
    {
        static_cast<void>(beneath);
        outside = false;
        return read(path, maxBytes, reason);
    }
};

// The disk itself.
class RealDisk final : public DiskInterface
{
public:
    Kind kindOf(const std::filesystem::path &path) override;
    std::optional<std::vector<Entry>> list(const std::filesystem::path &folder,
                                           std::error_code &error) override;
    std::optional<std::filesystem::path> resolve(const std::filesystem::path &path) override;
    std::optional<std::string> read(const std::filesystem::path &path, std::size_t maxBytes,
                                    std::string &reason) override;
    std::optional<std::string> readBeneath(const platform::Beneath &beneath,
                                           const std::filesystem::path &path, std::size_t maxBytes,
                                           std::string &reason, bool &outside) override;
};
