// The platform seam on POSIX systems: glibc's iconv for the ANSI code pages, the C library's
// wide-character case mapping, and POSIX file calls.

#include "platform/platform.h"

#include "platform/utf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <langinfo.h>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

namespace platform {

namespace {

std::string reasonText(int code)
{
    return std::generic_category().message(code); // the C library's own words
}

// ---- Case ------------------------------------------------------------------------------------

// The user's LC_CTYPE, or C.UTF-8 where it is not a Unicode locale (the "C" locale maps ASCII
// alone, and the program must still find "base" in any letter).
locale_t userCaseLocale()
{
    static const locale_t locale = [] {
        locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
        if (user != locale_t(nullptr) && std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0)
            return user;
        if (user != locale_t(nullptr))
            freelocale(user);
        for (const char *name : { "C.UTF-8", "C.utf8", "en_US.UTF-8" }) {
            if (const locale_t utf8 = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr)))
                return utf8;
        }
        return newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    }();
    return locale;
}

// ---- The disk --------------------------------------------------------------------------------

struct FileDescriptor
{
    int fd = -1;
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : fd(descriptor) { }
    FileDescriptor(FileDescriptor &&other) noexcept : fd(std::exchange(other.fd, -1)) { }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Closes now and says whether the close succeeded (the last chance to hear of an error).
    bool close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }
};

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += std::size_t(wrote);
    }
    return true;
}

WriteResult failed(WriteResult::Status status, int code)
{
    return { status, reasonText(code) };
}

WriteResult notRegular()
{
    return { WriteResult::Status::CannotCreate, std::string(notARegularFile) };
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastPartOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder opened to look names up in; search permission is all it needs where the system
// can open it for that alone.
#ifdef O_PATH
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
#endif

// The file a name stands for: the target of a symbolic link (the link itself stays), else the
// name itself (a file yet to be created).
std::string resolvedTarget(const std::string &name)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : name;
}

// The system's reason why the existing file `target` may not be written at all; nothing when
// it may. A file without any write permission is read-only for everyone, root included, as the
// read-only attribute is on Windows.
std::optional<WriteResult> refusal(int folder, const std::string &name, const struct stat &existing)
{
    if (S_ISDIR(existing.st_mode))
        return failed(WriteResult::Status::CannotCreate, EISDIR);
    if (!S_ISREG(existing.st_mode))
        return notRegular();
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return failed(WriteResult::Status::CannotCreate, EACCES);
    if (::faccessat(folder, name.c_str(), W_OK, 0) != 0)
        return failed(WriteResult::Status::CannotCreate, errno);
    return std::nullopt;
}

// A new, empty, hidden file in the open folder `folder`, created exclusively under a name of
// bounded length that says which program left it, should a kill leave it behind.
struct Temporary
{
    FileDescriptor file;
    std::string name;
    int error = 0; // why it could not be created
};

void createTemporary(int folder, Temporary &temporary)
{
    static constexpr std::string_view letters =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{ std::random_device{}() };
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.name = ".kelvane-";
        for (int i = 0; i < 6; ++i)
            temporary.name += letters[random() % letters.size()];
        temporary.file.fd = ::openat(folder, temporary.name.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        temporary.error = temporary.file.fd < 0 ? errno : 0;
        if (temporary.error != EEXIST)
            return;
    }
}

// Writes `bytes` to `file`, and puts them on the disk.
bool writeAndFlush(FileDescriptor &file, std::string_view bytes)
{
    return writeAll(file.fd, bytes) && ::fsync(file.fd) == 0 && file.close();
}

// A rename reaches the disk with its folder. Should that fail, the new file is in place
// already, and a failure now would tell the user otherwise.
void flushFolder(int folder)
{
    FileDescriptor directory{ ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (directory.fd >= 0)
        ::fsync(directory.fd);
}

// ---- What a file carries besides its bytes ----

// A file's extended attributes by name. On Linux its ACL is one of them
// (system.posix_acl_access), so copying them all copies the ACL too, without libacl.
using Attributes = std::map<std::string, std::string>;

#ifdef __linux__
// The attributes of the file at `path` (getter `get` and lister `list` on a path or a
// descriptor); nothing when they cannot all be read.
template<typename List, typename Get>
std::optional<Attributes> attributesOf(List list, Get get)
{
    std::string names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<Attributes>(Attributes()) : std::nullopt;
        names.resize(std::size_t(size));
        const ssize_t got = list(names.data(), names.size());
        if (got >= 0) {
            names.resize(std::size_t(got));
            break;
        }
        if (errno != ERANGE || attempt == 3)
            return std::nullopt;
    }
    Attributes attributes;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.empty())
            continue;
        const ssize_t size = get(name.c_str(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::string value(std::size_t(size), '\0');
        const ssize_t got = get(name.c_str(), value.data(), value.size());
        if (got < 0)
            return std::nullopt;
        value.resize(std::size_t(got));
        attributes.emplace(name, std::move(value));
    }
    return attributes;
}

std::optional<Attributes> attributesOfFile(int fd)
{
    return attributesOf([&](char *list, std::size_t size) { return ::flistxattr(fd, list, size); },
                        [&](const char *name, void *value, std::size_t size) {
                            return ::fgetxattr(fd, name, value, size);
                        });
}

// Gives the file `fd` exactly the attributes `wanted`: those it lacks or holds otherwise are
// set, those it has beyond them (an ACL inherited from the folder) removed.
void setAttributes(int fd, const Attributes &wanted)
{
    const std::optional<Attributes> present = attributesOfFile(fd);
    if (!present)
        return; // the check afterwards finds that the copy did not take
    for (const auto &[name, value] : *present) {
        if (!wanted.contains(name))
            ::fremovexattr(fd, name.c_str());
    }
    for (const auto &[name, value] : wanted) {
        const auto found = present->find(name);
        if (found == present->end() || found->second != value)
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0);
    }
}
#else
// Elsewhere the attributes are not read, so no file is replaced that might lose them.
std::optional<Attributes> attributesOfFile(int)
{
    return std::nullopt;
}
void setAttributes(int, const Attributes &) { }
#endif

// Whether a new file could stand in for `existing` at all: one name only (a replacement would
// part it from its other names), and the user's own (a new file would be the user's).
bool mayBeReplaced(const struct stat &existing)
{
    return existing.st_nlink == 1 && (::geteuid() == 0 || existing.st_uid == ::geteuid());
}

// Gives the new file `fd` the owner, group, mode and attributes of the old file `name` in
// `folder`, and says whether all of it took.
bool carryOver(int fd, int folder, const std::string &name, const struct stat &existing)
{
    const FileDescriptor old{ ::openat(folder, name.c_str(),
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    if (old.fd < 0)
        return false;
    const std::optional<Attributes> attributes = attributesOfFile(old.fd);
    if (!attributes)
        return false;
    struct stat fresh;
    if (::fstat(fd, &fresh) != 0)
        return false;
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if ((fresh.st_uid != existing.st_uid || fresh.st_gid != existing.st_gid)
        && ::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        return false;
    if (::fchmod(fd, existing.st_mode & 07777) != 0)
        return false;
    setAttributes(fd, *attributes);
    // The check: what the new file now carries, read back.
    if (::fstat(fd, &fresh) != 0)
        return false;
    return fresh.st_uid == existing.st_uid && fresh.st_gid == existing.st_gid
            && (fresh.st_mode & 07777) == (existing.st_mode & 07777)
            && attributesOfFile(fd) == attributes;
}

// Replaces the existing file `name` in `folder` by a temporary sibling holding `bytes` and all
// the old file carries; nothing, with nothing changed, where the new file could not carry it
// all or the folder takes no new file.
std::optional<WriteResult> replaceAtomically(int folder, const std::string &name,
                                             const struct stat &existing, std::string_view bytes)
{
    if (!mayBeReplaced(existing))
        return std::nullopt;
    Temporary temporary;
    createTemporary(folder, temporary);
    if (temporary.file.fd < 0)
        return std::nullopt;
    if (!carryOver(temporary.file.fd, folder, name, existing)) {
        ::unlinkat(folder, temporary.name.c_str(), 0);
        return std::nullopt;
    }
    if (!writeAndFlush(temporary.file, bytes)) {
        const WriteResult result = failed(WriteResult::Status::WriteFailed, errno);
        ::unlinkat(folder, temporary.name.c_str(), 0);
        return result;
    }
    if (::renameat(folder, temporary.name.c_str(), folder, name.c_str()) != 0) {
        const int code = errno;
        ::unlinkat(folder, temporary.name.c_str(), 0);
        // A file bind-mounted on its own cannot be replaced, only written.
        if (code == EBUSY || code == EXDEV)
            return std::nullopt;
        return failed(WriteResult::Status::WriteFailed, code);
    }
    flushFolder(folder);
    return WriteResult{};
}

// Writes `bytes` over the existing file `name` in `folder`: everything it carries stays, and so
// do its other names. Its new length is reserved first, so that a full disk leaves the old file
// whole; success only once the bytes are on the disk.
WriteResult writeInPlace(int folder, const std::string &name, std::string_view bytes)
{
    FileDescriptor file{ ::openat(folder, name.c_str(),
                                  O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW) };
    if (file.fd < 0)
        return failed(WriteResult::Status::CannotCreate, errno);
    struct stat existing;
    if (::fstat(file.fd, &existing) != 0)
        return failed(WriteResult::Status::CannotCreate, errno);
    if (!S_ISREG(existing.st_mode))
        return notRegular();
    if (off_t(bytes.size()) > existing.st_size) {
        if (const int code = ::posix_fallocate(file.fd, 0, off_t(bytes.size())); code != 0) {
            // Whatever was allocated before the failure goes again: the old length is kept.
            static_cast<void>(::ftruncate(file.fd, existing.st_size));
            return failed(WriteResult::Status::WriteFailed, code);
        }
    }
    if (!writeAll(file.fd, bytes) || ::ftruncate(file.fd, off_t(bytes.size())) != 0
        || ::fsync(file.fd) != 0 || !file.close())
        return failed(WriteResult::Status::WriteFailed, errno);
    return {};
}

// Writes `bytes` as the new file `name` in `folder`, through a temporary sibling renamed to its
// name.
WriteResult writeNewFile(int folder, const std::string &name, std::string_view bytes)
{
    Temporary temporary;
    createTemporary(folder, temporary);
    if (temporary.file.fd < 0)
        return failed(WriteResult::Status::CannotCreate, temporary.error);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // What a plain new file would get.
    if (::fchmod(temporary.file.fd, 0666 & ~mask) != 0 || !writeAndFlush(temporary.file, bytes)
        || ::renameat(folder, temporary.name.c_str(), folder, name.c_str()) != 0) {
        const int code = errno;
        ::unlinkat(folder, temporary.name.c_str(), 0);
        return failed(WriteResult::Status::WriteFailed, code);
    }
    flushFolder(folder);
    return {};
}

// Writes `bytes` as the whole of the file `name` in the open folder `folder`, as writeFile
// says.
WriteResult writeIn(int folder, const std::string &name, std::string_view bytes)
{
    struct stat existing;
    if (::fstatat(folder, name.c_str(), &existing, 0) != 0) {
        if (errno != ENOENT)
            return failed(WriteResult::Status::CannotCreate, errno);
        return writeNewFile(folder, name, bytes);
    }
    if (std::optional<WriteResult> refused = refusal(folder, name, existing))
        return std::move(*refused);
    if (std::optional<WriteResult> replaced = replaceAtomically(folder, name, existing, bytes))
        return std::move(*replaced);
    return writeInPlace(folder, name, bytes);
}

// Reads all of the open file `file`, but no more than `maxBytes`, as readFile says.
FileStamp stampOf(const struct stat &info);

std::optional<std::string> readOpened(const FileDescriptor &file, std::size_t maxBytes,
                                      std::string &reason, FileKind kinds,
                                      std::optional<FileStamp> *stamp = nullptr)
{
    struct stat info;
    if (::fstat(file.fd, &info) != 0) {
        reason = reasonText(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = reasonText(EISDIR);
        return std::nullopt;
    }
    if (kinds == FileKind::Regular && !S_ISREG(info.st_mode)) {
        reason = notARegularFile;
        return std::nullopt;
    }
    if (stamp != nullptr)
        *stamp = S_ISREG(info.st_mode) ? std::optional(stampOf(info)) : std::nullopt;
    // The size is a hint only: devices and pipes report 0, and a file may grow while we read.
    std::string data;
    data.resize(S_ISREG(info.st_mode) ? std::size_t(
                        std::min<std::uintmax_t>(std::uintmax_t(info.st_size), maxBytes))
                                      : 0);
    std::size_t done = 0;
    while (done < maxBytes) {
        ssize_t got;
        if (done < data.size()) {
            got = ::read(file.fd, data.data() + done, data.size() - done);
        } else {
            // Beyond the expected end: look for more without growing the buffer in advance.
            char more[16 * 1024];
            got = ::read(file.fd, more, std::min(sizeof more, maxBytes - done));
            if (got > 0)
                data.append(more, std::size_t(got));
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = reasonText(errno);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    data.resize(done);
    return data;
}

// Opening without waiting for a writer, where only a regular file is taken: a FIFO without a
// writer would make open() wait for one, and is refused by its type once open.
int readFlags(FileKind kinds)
{
    return O_RDONLY | O_CLOEXEC | O_NOCTTY | (kinds == FileKind::Regular ? O_NONBLOCK : 0);
}

// ---- Names below a held folder ----

// The last part of a name below a held folder: the folder it is in, open, and its name there.
struct Place
{
    FileDescriptor owned; // that folder, unless it is the held one
    int folder = -1;
    std::string name;
};

// The target of the link `name` in `folder`; nothing when it is no link.
std::optional<std::string> linkTarget(int folder, const std::string &name)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        if (std::size_t(length) < target.size()) {
            target.resize(std::size_t(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Goes down from the held folder `root` along `relative` the way the system would, but each
// part opened without following a link, and a link read and its target taken in its place,
// so that nothing found on the way can lead above `root`: ".." goes back up the folders gone
// down through and no further, and an absolute link must name a place below `root` as it was
// resolved when opened. The last part is not opened, and is no link when looked at. On failure
// nothing, `code` the reason, and `outside` whether the name leads out of `root`.
std::optional<Place> placeBelow(const Folder &root, const std::string &relative, int &code,
                                bool &outside)
{
    // The limit of links on one path that Linux sets itself.
    constexpr int mostLinks = 40;
    const auto partsOf = [](std::string_view path) {
        std::deque<std::string> parts;
        for (std::size_t at = 0; at <= path.size();) {
            const std::size_t end = std::min(path.find('/', at), path.size());
            if (end > at && path.substr(at, end - at) != ".")
                parts.emplace_back(path.substr(at, end - at));
            at = end + 1;
        }
        return parts;
    };
    std::deque<std::string> parts = partsOf(relative);
    std::vector<FileDescriptor> down; // the folders gone down through below `root`
    const auto here = [&] { return down.empty() ? int(root.handle()) : down.back().fd; };
    const auto leaveRoot = [&] {
        outside = true;
        code = EXDEV;
        return std::nullopt;
    };
    int links = 0;
    // Takes the link's target in place of the link; false when it leads out.
    const auto follow = [&](const std::string &target) {
        if (++links > mostLinks) {
            code = ELOOP;
            return false;
        }
        std::string_view rest = target;
        if (target.starts_with('/')) {
            const std::string &base = root.resolved();
            const bool below = !base.empty()
                    && (base == "/"
                        || (target.starts_with(base)
                            && (target.size() == base.size() || target[base.size()] == '/')));
            if (!below) {
                outside = true;
                code = EXDEV;
                return false;
            }
            rest.remove_prefix(base == "/" ? 1 : base.size());
            down.clear();
        }
        const std::deque<std::string> more = partsOf(rest);
        parts.insert(parts.begin(), more.begin(), more.end());
        return true;
    };
    outside = false;
    if (!root.isOpen()) {
        code = EBADF;
        return std::nullopt;
    }
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part == "..") {
            if (down.empty())
                return leaveRoot();
            down.pop_back();
            continue;
        }
        if (parts.empty()) {
            if (const std::optional<std::string> target = linkTarget(here(), part)) {
                if (!follow(*target))
                    return std::nullopt;
                continue;
            }
            Place place;
            if (!down.empty())
                place.owned = std::move(down.back());
            place.folder = down.empty() ? int(root.handle()) : place.owned.fd;
            place.name = part;
            return place;
        }
        FileDescriptor next{ ::openat(here(), part.c_str(), folderFlags | O_NOFOLLOW) };
        if (next.fd < 0) {
            code = errno;
            if (code != ELOOP && code != ENOTDIR)
                return std::nullopt;
            const std::optional<std::string> target = linkTarget(here(), part);
            if (!target)
                return std::nullopt;
            if (!follow(*target))
                return std::nullopt;
            continue;
        }
        down.push_back(std::move(next));
    }
    code = EISDIR; // the name ends on a folder
    return std::nullopt;
}

// The reason for a failure below `folder` of `code`, `outside` it or not.
std::string reasonBelow(const Folder &folder, int code, bool outside)
{
    if (!folder.isOpen())
        return folder.reason();
    return outside ? leadsOutside(folder) : reasonText(code);
}

} // namespace

Folder::Folder(const std::string &name) : m_name(name)
{
    m_handle = ::open(name.c_str(), folderFlags);
    if (m_handle < 0) {
        m_reason = reasonText(errno);
        m_handle = closed;
        return;
    }
    // The path an absolute link must lie on to lead inside, told apart from a folder the name
    // has come to stand for since it was opened.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                         &std::free);
    struct stat opened, named;
    if (resolved && ::fstat(int(m_handle), &opened) == 0 && ::stat(resolved.get(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        m_resolved = resolved.get();
}

void Folder::close()
{
    if (m_handle != closed)
        ::close(int(m_handle));
    m_handle = closed;
}

std::optional<std::string> readFile(const Beneath &beneath, std::size_t maxBytes,
                                    std::string &reason, FileKind kinds, bool *outside)
{
    bool out = false;
    int code = 0;
    if (outside)
        *outside = false;
    // The last part may turn into a link between looking at it and opening it: then it is
    // looked at again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::optional<Place> place = placeBelow(beneath.folder, beneath.relative, code, out);
        if (!place)
            break;
        const FileDescriptor file{ ::openat(place->folder, place->name.c_str(),
                                            readFlags(kinds) | O_NOFOLLOW) };
        code = errno;
        if (file.fd >= 0)
            return readOpened(file, maxBytes, reason, kinds);
        if (code != ELOOP)
            break;
    }
    if (outside)
        *outside = out;
    reason = reasonBelow(beneath.folder, code, out);
    return std::nullopt;
}

WriteResult writeFile(const Beneath &beneath, std::string_view bytes)
{
    int code = 0;
    bool outside = false;
    const std::optional<Place> place = placeBelow(beneath.folder, beneath.relative, code, outside);
    if (!place)
        return { WriteResult::Status::CannotCreate, reasonBelow(beneath.folder, code, outside) };
    return writeIn(place->folder, place->name, bytes);
}

unsigned systemAnsiCodePage()
{
    return 0;
}

std::string localeName()
{
    for (const char *variable : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

namespace {

// Whether `upper` can stand for a character of one code unit without changing the text's
// length.
bool isOneUnit(char32_t upper)
{
    return upper < 0x10000 && !(upper >= 0xD800 && upper <= 0xDFFF);
}

// The upper case of each ASCII character, asked of the locale once: most names are ASCII, and
// the locale still decides ('i' is not 'I' in a Turkish one).
const std::array<char16_t, 0x80> &asciiUpperCase()
{
    static const std::array<char16_t, 0x80> table = [] {
        std::array<char16_t, 0x80> upper{};
        for (std::size_t c = 0; c < upper.size(); ++c) {
            const auto mapped = char32_t(towupper_l(wint_t(c), userCaseLocale()));
            upper[c] = isOneUnit(mapped) ? char16_t(mapped) : char16_t(c);
        }
        return upper;
    }();
    return table;
}

} // namespace

std::u16string upperCase(std::u16string_view text)
{
    const locale_t locale = userCaseLocale();
    const std::array<char16_t, 0x80> &ascii = asciiUpperCase();
    std::u16string result(text);
    for (std::size_t i = 0; i < result.size();) {
        if (result[i] < ascii.size()) {
            result[i] = ascii[result[i]];
            ++i;
            continue;
        }
        const std::size_t length = utf::characterLength(result, i);
        const char32_t c = utf::codePointAt(result, i);
        if (length == 1 && (utf::isHighSurrogate(result[i]) || utf::isLowSurrogate(result[i]))) {
            ++i; // a lone surrogate is no character to map
            continue;
        }
        const auto upper = char32_t(towupper_l(wint_t(c), locale));
        // Only a mapping that keeps the length: indices into the text keep their meaning.
        if (length == 1 && isOneUnit(upper))
            result[i] = char16_t(upper);
        else if (length == 2 && upper >= 0x10000 && upper <= 0x10FFFF) {
            result[i] = char16_t(0xD800 + ((upper - 0x10000) >> 10));
            result[i + 1] = char16_t(0xDC00 + ((upper - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return result;
}

std::string fullPath(const std::string &name)
{
    if (name.empty())
        return {};
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(name, error);
    if (error)
        path = name;
    std::string full = path.lexically_normal().native();
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}

std::size_t longestPath()
{
#ifdef PATH_MAX
    return PATH_MAX - 1; // PATH_MAX counts the terminating zero
#else
    return _POSIX_PATH_MAX - 1;
#endif
}

bool isFile(const std::string &name)
{
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

namespace {

FileStamp stampOf(const struct stat &info)
{
    return { std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_size),
             std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}

} // namespace

std::optional<FileStamp> fileStamp(const std::string &name)
{
    struct stat info;
    if (::stat(name.c_str(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<std::uint64_t> fileSize(const std::string &name)
{
    struct stat info;
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return std::uint64_t(info.st_size);
}

bool isReadOnly(const std::string &name)
{
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat first, second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
            && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<std::string> readFile(const std::string &name, std::size_t maxBytes,
                                    std::string &reason, FileKind kinds,
                                    std::optional<FileStamp> *stamp)
{
    const FileDescriptor file{ ::open(name.c_str(), readFlags(kinds)) };
    if (file.fd < 0) {
        reason = reasonText(errno);
        return std::nullopt;
    }
    return readOpened(file, maxBytes, reason, kinds, stamp);
}

WriteResult writeFile(const std::string &name, std::string_view bytes)
{
    if (name.empty())
        return failed(WriteResult::Status::CannotCreate, ENOENT);
    const std::string target = resolvedTarget(name);
    const FileDescriptor folder{ ::open(folderOf(target).c_str(), folderFlags) };
    if (folder.fd < 0)
        return failed(WriteResult::Status::CannotCreate, errno);
    return writeIn(folder.fd, lastPartOf(target), bytes);
}

std::vector<std::string> commandLine(int argc, char *argv[])
{
    return std::vector<std::string>(argv, argv + argc);
}

void prepareStandardStreams()
{
    for (const int stream : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO }) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The null device opened the wrong way round: the number is taken, and reading
        // standard input or writing the others fails as it did while it was closed.
        const int held = ::open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != stream) {
            ::dup2(held, stream);
            ::close(held);
        }
    }
}

std::optional<std::u16string> executableVersion()
{
    return std::nullopt;
}

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

} // namespace platform
