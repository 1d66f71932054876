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
#include <unistd.h>

namespace platform {

namespace {

std::string reasonText(int code)
{
    return std::generic_category().message(code); // the C library's own words
}

// ---- Code pages ----------------------------------------------------------------------------

constexpr unsigned utf8Page = 65001;

bool isSingleBytePage(unsigned page)
{
    return page == 874 || (page >= 1250 && page <= 1258);
}

bool isDoubleBytePage(unsigned page)
{
    return page == 932 || page == 936 || page == 949 || page == 950;
}

// The UTF-16 form iconv reads and writes here: the machine's own byte order, so that char16_t
// arrays pass through without swapping.
const char *nativeUtf16()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

std::string iconvName(unsigned page)
{
    return "CP" + std::to_string(page);
}

struct Iconv
{
    explicit Iconv(const std::string &to, const std::string &from)
        : handle(iconv_open(to.c_str(), from.c_str()))
    { }
    ~Iconv()
    {
        if (valid())
            iconv_close(handle);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    // iconv_open's failure is the handle (iconv_t)-1.
    bool valid() const { return reinterpret_cast<std::intptr_t>(handle) != -1; }

    iconv_t handle;
};

// A single-byte page as two tables, read once from iconv. Every page holds ASCII as itself.
struct SingleBytePage
{
    std::array<char16_t, 256> toUnicode{};
    std::array<bool, 256> defined{};
    std::vector<std::uint16_t> fromUnicode = std::vector<std::uint16_t>(0x10000, none);

    static constexpr std::uint16_t none = 0xFFFF;
};

std::unique_ptr<SingleBytePage> readSingleBytePage(unsigned page)
{
    Iconv cd(nativeUtf16(), iconvName(page));
    if (!cd.valid())
        return nullptr;
    auto table = std::make_unique<SingleBytePage>();
    for (unsigned b = 0; b < 256; ++b) {
        char in = char(b);
        char16_t out[4];
        char *inPtr = &in;
        std::size_t inLeft = 1;
        auto *outPtr = reinterpret_cast<char *>(out);
        std::size_t outLeft = sizeof out;
        iconv(cd.handle, nullptr, nullptr, nullptr, nullptr); // a fresh state for each byte
        const bool converted =
                iconv(cd.handle, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1)
                && iconv(cd.handle, nullptr, nullptr, &outPtr, &outLeft) != std::size_t(-1);
        const std::size_t units = (sizeof out - outLeft) / sizeof(char16_t);
        if (converted && units == 1) {
            table->toUnicode[b] = out[0];
            table->defined[b] = true;
        } else if (b >= 0x80 && b <= 0x9F) {
            // Windows maps every byte of the single-byte pages; the values a page leaves
            // undefined here are the C1 controls of the same value, so that a file that opens
            // there opens here and comes back byte for byte.
            table->toUnicode[b] = char16_t(b);
            table->defined[b] = true;
        }
    }
    for (unsigned b = 256; b-- > 0;) {
        if (table->defined[b])
            table->fromUnicode[table->toUnicode[b]] = std::uint16_t(b); // the lowest byte wins
    }
    return table;
}

// The table of a single-byte page, read on first use and kept; null for a page iconv lacks.
const SingleBytePage *singleBytePage(unsigned page)
{
    static std::mutex mutex;
    static std::map<unsigned, std::unique_ptr<SingleBytePage>> pages;
    const std::lock_guard lock(mutex);
    auto found = pages.find(page);
    if (found == pages.end())
        found = pages.emplace(page, readSingleBytePage(page)).first;
    return found->second.get();
}

// Runs iconv over all of `in`, growing `out` as needed, and flushes what a stateful page still
// holds. False on an invalid or incomplete sequence; then `consumed` is how many bytes of `in`
// were converted.
bool convertAll(iconv_t cd, std::string_view in, std::string &out, std::size_t &consumed)
{
    out.resize(in.size() * 2 + 16);
    char *inPtr = const_cast<char *>(in.data());
    std::size_t inLeft = in.size();
    std::size_t written = 0;
    bool flushing = false;
    for (;;) {
        char *outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                            : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        consumed = in.size() - inLeft;
        if (result == std::size_t(-1) && errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (result == std::size_t(-1) || flushing) {
            out.resize(written);
            return result != std::size_t(-1);
        }
        flushing = true;
    }
}

std::optional<std::u16string> decodeDoubleByte(unsigned page, std::string_view bytes)
{
    Iconv cd(nativeUtf16(), iconvName(page));
    if (!cd.valid())
        return std::nullopt;
    std::string out;
    std::size_t consumed = 0;
    if (!convertAll(cd.handle, bytes, out, consumed))
        return std::nullopt;
    std::u16string text(out.size() / 2, u'\0');
    std::memcpy(text.data(), out.data(), text.size() * 2);
    return text;
}

std::optional<std::string> encodeWithIconv(iconv_t cd, std::u16string_view text,
                                           std::size_t &failedAt)
{
    const std::string_view in(reinterpret_cast<const char *>(text.data()), text.size() * 2);
    std::string out;
    std::size_t consumed = 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (!convertAll(cd, in, out, consumed)) {
        failedAt = consumed / 2;
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> encodeDoubleByte(unsigned page, std::u16string_view text,
                                            std::size_t &unencodable)
{
    Iconv encoder(iconvName(page), nativeUtf16());
    if (!encoder.valid()) {
        unencodable = text.size();
        return std::nullopt;
    }
    std::size_t failedAt = text.size();
    std::optional<std::string> bytes = encodeWithIconv(encoder.handle, text, failedAt);
    // A page may take a look-alike for a character it lacks without a word (a wave dash for a
    // full-width tilde), so the bytes must read back as the text they came from.
    if (bytes && decodeDoubleByte(page, *bytes) == std::u16string(text))
        return bytes;
    if (bytes) {
        failedAt = text.size();
        for (std::size_t i = 0; i < text.size();) {
            const std::u16string_view character = text.substr(i, utf::characterLength(text, i));
            std::size_t ignored = 0;
            const std::optional<std::string> one =
                    encodeWithIconv(encoder.handle, character, ignored);
            if (!one || decodeDoubleByte(page, *one) != std::u16string(character)) {
                failedAt = i;
                break;
            }
            i += character.size();
        }
    }
    unencodable = failedAt;
    return std::nullopt;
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

bool hasCodePage(unsigned page)
{
    if (page == utf8Page)
        return true;
    if (isSingleBytePage(page))
        return singleBytePage(page) != nullptr;
    if (isDoubleBytePage(page))
        return Iconv(nativeUtf16(), iconvName(page)).valid();
    return false;
}

std::optional<std::u16string> decodeCodePage(unsigned page, std::string_view bytes)
{
    if (page == utf8Page)
        return utf::decodeUtf8(bytes);
    if (isDoubleBytePage(page))
        return decodeDoubleByte(page, bytes);
    const SingleBytePage *table = isSingleBytePage(page) ? singleBytePage(page) : nullptr;
    if (table == nullptr)
        return std::nullopt;
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!table->defined[b])
            return std::nullopt;
        text[i] = table->toUnicode[b];
    }
    return text;
}

std::optional<std::string> encodeCodePage(unsigned page, std::u16string_view text,
                                          std::size_t &unencodable)
{
    if (page == utf8Page) {
        std::string bytes;
        unencodable = utf::appendUtf8(bytes, text, false);
        if (unencodable < text.size())
            return std::nullopt;
        return bytes;
    }
    if (isDoubleBytePage(page))
        return encodeDoubleByte(page, text, unencodable);
    const SingleBytePage *table = isSingleBytePage(page) ? singleBytePage(page) : nullptr;
    if (table == nullptr) {
        unencodable = text.size();
        return std::nullopt;
    }
    std::string bytes(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint16_t b = table->fromUnicode[text[i]];
        if (b == SingleBytePage::none) {
            unencodable = i;
            return std::nullopt;
        }
        bytes[i] = char(b);
    }
    return bytes;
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

std::optional<std::u16string> executableVersion()
{
    return std::nullopt;
}

bool standardInputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

} // namespace platform
