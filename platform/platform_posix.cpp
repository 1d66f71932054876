// The platform seam on POSIX systems: glibc's iconv for the ANSI code pages, the C library's
// wide-character case mapping, and POSIX file calls.

#include "platform.h"

#include "utf.h"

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
#include <filesystem>
#include <langinfo.h>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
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
std::optional<WriteResult> refusal(const std::string &target, const struct stat &existing)
{
    if (S_ISDIR(existing.st_mode))
        return failed(WriteResult::Status::CannotCreate, EISDIR);
    if (!S_ISREG(existing.st_mode))
        return notRegular();
    if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return failed(WriteResult::Status::CannotCreate, EACCES);
    if (::access(target.c_str(), W_OK) != 0)
        return failed(WriteResult::Status::CannotCreate, errno);
    return std::nullopt;
}

// A new, empty, hidden file in `folder`, created exclusively under a name of bounded length
// that says which program left it, should a kill leave it behind.
struct Temporary
{
    FileDescriptor file;
    std::string path;
    int error = 0; // why it could not be created
};

void createTemporary(const std::string &folder, Temporary &temporary)
{
    temporary.path = folder + "/.kelvane-XXXXXX";
    temporary.file.fd = ::mkostemp(temporary.path.data(), O_CLOEXEC);
    temporary.error = temporary.file.fd < 0 ? errno : 0;
}

// Writes `bytes` to `file`, and puts them on the disk.
bool writeAndFlush(FileDescriptor &file, std::string_view bytes)
{
    return writeAll(file.fd, bytes) && ::fsync(file.fd) == 0 && file.close();
}

// A rename reaches the disk with its folder. Should that fail, the new file is in place
// already, and a failure now would tell the user otherwise.
void flushFolder(const std::string &folder)
{
    FileDescriptor directory{ ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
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

std::optional<Attributes> attributesOfPath(const std::string &path)
{
    return attributesOf(
            [&](char *list, std::size_t size) { return ::listxattr(path.c_str(), list, size); },
            [&](const char *name, void *value, std::size_t size) {
                return ::getxattr(path.c_str(), name, value, size);
            });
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
std::optional<Attributes> attributesOfPath(const std::string &)
{
    return std::nullopt;
}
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

// Gives the new file `fd` the owner, group, mode and attributes of the old file at `target`,
// and says whether all of it took.
bool carryOver(int fd, const std::string &target, const struct stat &existing)
{
    const std::optional<Attributes> attributes = attributesOfPath(target);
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

// Replaces the existing file `target` by a temporary sibling holding `bytes` and all the old
// file carries; nothing, with nothing changed, where the new file could not carry it all
// or the folder takes no new file.
std::optional<WriteResult> replaceAtomically(const std::string &target, const struct stat &existing,
                                             std::string_view bytes)
{
    if (!mayBeReplaced(existing))
        return std::nullopt;
    const std::string folder = folderOf(target);
    Temporary temporary;
    createTemporary(folder, temporary);
    if (temporary.file.fd < 0)
        return std::nullopt;
    if (!carryOver(temporary.file.fd, target, existing)) {
        ::unlink(temporary.path.c_str());
        return std::nullopt;
    }
    if (!writeAndFlush(temporary.file, bytes)) {
        const WriteResult result = failed(WriteResult::Status::WriteFailed, errno);
        ::unlink(temporary.path.c_str());
        return result;
    }
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.path.c_str());
        // A file bind-mounted on its own cannot be replaced, only written.
        if (code == EBUSY || code == EXDEV)
            return std::nullopt;
        return failed(WriteResult::Status::WriteFailed, code);
    }
    flushFolder(folder);
    return WriteResult{};
}

// Writes `bytes` over the existing file `target`: everything it carries stays, and so do its
// other names. Its new length is reserved first, so that a full disk leaves the old file
// whole; success only once the bytes are on the disk.
WriteResult writeInPlace(const std::string &target, std::string_view bytes)
{
    FileDescriptor file{ ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) };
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

// Writes `bytes` as the new file `target`, through a temporary sibling renamed to its name.
WriteResult writeNewFile(const std::string &target, std::string_view bytes)
{
    const std::string folder = folderOf(target);
    Temporary temporary;
    createTemporary(folder, temporary);
    if (temporary.file.fd < 0)
        return failed(WriteResult::Status::CannotCreate, temporary.error);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // What a plain new file would get.
    if (::fchmod(temporary.file.fd, 0666 & ~mask) != 0 || !writeAndFlush(temporary.file, bytes)
        || ::rename(temporary.path.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.path.c_str());
        return failed(WriteResult::Status::WriteFailed, code);
    }
    flushFolder(folder);
    return {};
}

} // namespace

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
    // Only a regular file: opened without waiting, as a FIFO without a writer would make open()
    // wait for one, and refused below by its type. Anything: opened as cat opens it.
    const int wait = kinds == FileKind::Regular ? O_NONBLOCK : 0;
    FileDescriptor file{ ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | wait) };
    if (file.fd < 0) {
        reason = reasonText(errno);
        return std::nullopt;
    }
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

WriteResult writeFile(const std::string &name, std::string_view bytes)
{
    if (name.empty())
        return failed(WriteResult::Status::CannotCreate, ENOENT);
    const std::string target = resolvedTarget(name);
    struct stat existing;
    if (::stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            return failed(WriteResult::Status::CannotCreate, errno);
        return writeNewFile(target, bytes);
    }
    if (std::optional<WriteResult> refused = refusal(target, existing))
        return std::move(*refused);
    if (std::optional<WriteResult> replaced = replaceAtomically(target, existing, bytes))
        return std::move(*replaced);
    return writeInPlace(target, bytes);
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
