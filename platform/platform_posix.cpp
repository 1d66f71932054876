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
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

// Where the folder takes no new file, a file the user may write is written over in place:
// not atomic, but what the user asked for, and success only once the bytes are on the disk.
// The new bytes go over the old first and the rest is cut off after, so that a file that does
// not grow needs no new room on the disk.
WriteResult writeInPlace(const std::string &target, std::string_view bytes)
{
    FileDescriptor file{ ::open(target.c_str(), O_WRONLY | O_CLOEXEC) };
    if (file.fd < 0)
        return failed(WriteResult::Status::CannotCreate, errno);
    if (!writeAll(file.fd, bytes) || ::ftruncate(file.fd, off_t(bytes.size())) != 0
        || ::fsync(file.fd) != 0 || !file.close())
        return failed(WriteResult::Status::WriteFailed, errno);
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

std::u16string upperCase(std::u16string_view text)
{
    const locale_t locale = userCaseLocale();
    std::u16string result(text);
    for (std::size_t i = 0; i < result.size();) {
        const std::size_t length = utf::characterLength(result, i);
        const char32_t c = utf::codePointAt(result, i);
        if (length == 1 && (utf::isHighSurrogate(result[i]) || utf::isLowSurrogate(result[i]))) {
            ++i; // a lone surrogate is no character to map
            continue;
        }
        const auto upper = char32_t(towupper_l(wint_t(c), locale));
        // Only a mapping that keeps the length: indices into the text keep their meaning.
        if (length == 1 && upper < 0x10000 && !(upper >= 0xD800 && upper <= 0xDFFF))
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

std::optional<std::string> readFile(const std::string &name, std::size_t maxBytes,
                                    std::string &reason)
{
    FileDescriptor file{ ::open(name.c_str(), O_RDONLY | O_CLOEXEC) };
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
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failed(WriteResult::Status::CannotCreate, EISDIR);
    // A read-only file stays read-only, although its folder would let a new one replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return failed(WriteResult::Status::CannotCreate, errno);

    const std::string folder = folderOf(target);
    std::string temporary = target + ".XXXXXX";
    FileDescriptor file{ ::mkostemp(temporary.data(), O_CLOEXEC) };
    if (file.fd < 0) {
        const int code = errno;
        if (exists && (code == EACCES || code == EPERM))
            return writeInPlace(target, bytes);
        return failed(WriteResult::Status::CannotCreate, code);
    }
    // From here on, every failure removes the temporary file again.
    const auto fail = [&](int code) {
        ::unlink(temporary.c_str());
        return failed(WriteResult::Status::WriteFailed, code);
    };
    mode_t mode;
    if (exists) {
        mode = existing.st_mode & 07777;
        // Root saving a user's file leaves it that user's; others cannot give files away.
        if (::geteuid() == 0 && ::fchown(file.fd, existing.st_uid, existing.st_gid) != 0)
            return fail(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask; // what a plain new file would get
    }
    if (::fchmod(file.fd, mode) != 0)
        return fail(errno);
    if (!writeAll(file.fd, bytes) || ::fsync(file.fd) != 0)
        return fail(errno);
    if (!file.close())
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    // The rename itself reaches the disk with the folder. Should that fail, the new file is in
    // place already, and a failure now would tell the user otherwise.
    FileDescriptor directory{ ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (directory.fd >= 0)
        ::fsync(directory.fd);
    return {};
}

std::vector<std::string> commandLine(int argc, char *argv[])
{
    return std::vector<std::string>(argv, argv + argc);
}

void makeStandardStreamsBinary() { }

void prepareMemory(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    constexpr std::size_t largestFromHeap = std::size_t(32) << 20; // the C library's limit
    if (bytes < hugePage / 2)
        return; // a few page faults cost less than setting this up
    // At least two huge pages, so that one whole, aligned, is sure to lie in the room.
    bytes = std::max(bytes, 2 * hugePage);
    // Blocks up to the limit come from the heap rather than mappings of their own, which the
    // system would fault in afresh each time, and the heap keeps what is freed.
    const int room = int(std::min<std::size_t>(bytes, INT_MAX / 2));
    mallopt(M_MMAP_THRESHOLD, int(largestFromHeap));
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    // Grow the heap by all of it at once (a small block, and the room as padding beyond it),
    // and ask for huge pages over the room it made.
    mallopt(M_TOP_PAD, room);
    void *block = std::malloc(hugePage);
    mallopt(M_TOP_PAD, 128 * 1024); // the default again
    if (block == nullptr)
        return;
    auto *const begin = static_cast<char *>(block);
    auto *const end = static_cast<char *>(sbrk(0));
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(begin) % hugePage;
    char *const from = begin + (misaligned == 0 ? 0 : hugePage - misaligned);
    if (end > from && std::size_t(end - begin) >= std::size_t(room))
        madvise(from, std::size_t(end - from), MADV_HUGEPAGE);
    std::free(block);
#else
    static_cast<void>(bytes);
#endif
}

std::optional<std::u16string> executableVersion()
{
    return std::nullopt;
}

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

} // namespace platform
