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
        } else if (page == 1255 && b == 0xCA) {
            // Windows has since given this byte the Hebrew point holam haser for vav.
            table->toUnicode[b] = u'\u05BA';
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

// What Windows maps in the double-byte pages and glibc's converters leave undefined: 0x80 alone
// in 932 and 949 (U+0080), and the blocks of user-defined characters, which Windows gives the
// private use area in order, lead byte by lead byte, and then 936's scattered cells.
struct UserDefinedBlock
{
    unsigned page;
    unsigned char leadFirst, leadLast;
    unsigned char trailFirst, trailLast; // the trail bytes, in one range
    unsigned char trailFirst2, trailLast2; // or two; 0, 0 for none
    char16_t first; // the character of the block's first cell
};

constexpr UserDefinedBlock userDefinedBlocks[] = {
    { 936, 0xAA, 0xAF, 0xA1, 0xFE, 0, 0, 0xE000 },
    { 936, 0xF8, 0xFE, 0xA1, 0xFE, 0, 0, 0xE234 },
    { 936, 0xA1, 0xA7, 0x40, 0x7E, 0x80, 0xA0, 0xE4C6 },
    { 949, 0xC9, 0xC9, 0xA1, 0xFE, 0, 0, 0xE000 },
    { 949, 0xFE, 0xFE, 0xA1, 0xFE, 0, 0, 0xE05E },
    { 950, 0xFA, 0xFE, 0x40, 0x7E, 0xA1, 0xFE, 0xE000 },
    { 950, 0x8E, 0xA0, 0x40, 0x7E, 0xA1, 0xFE, 0xE311 },
    { 950, 0x81, 0x8D, 0x40, 0x7E, 0xA1, 0xFE, 0xEEB8 },
};

// The cells of 936 that Windows maps after its blocks, from U+E766 on in the order of their
// codes.
struct CellRange
{
    std::uint16_t first, last;
};

constexpr char16_t scatteredFirst = 0xE766;
constexpr CellRange scattered936[] = {
    { 0xA2AB, 0xA2B0 }, { 0xA2E3, 0xA2E4 }, { 0xA2EF, 0xA2F0 }, { 0xA2FD, 0xA2FE },
    { 0xA4F4, 0xA4FE }, { 0xA5F7, 0xA5FE }, { 0xA6B9, 0xA6C0 }, { 0xA6D9, 0xA6DF },
    { 0xA6EC, 0xA6ED }, { 0xA6F3, 0xA6F3 }, { 0xA6F6, 0xA6FE }, { 0xA7C2, 0xA7D0 },
    { 0xA7F2, 0xA7FE }, { 0xA896, 0xA8A0 }, { 0xA8BC, 0xA8BC }, { 0xA8BF, 0xA8BF },
    { 0xA8C1, 0xA8C4 }, { 0xA8EA, 0xA8FE }, { 0xA958, 0xA958 }, { 0xA95B, 0xA95B },
    { 0xA95D, 0xA95F }, { 0xA989, 0xA995 }, { 0xA997, 0xA9A3 }, { 0xA9F0, 0xA9FE },
    { 0xD7FA, 0xD7FE }, { 0xFE50, 0xFE7E }, { 0xFE80, 0xFEA0 },
};

constexpr unsigned trailCount(const UserDefinedBlock &block)
{
    const unsigned second = block.trailFirst2 == 0 ? 0 : block.trailLast2 - block.trailFirst2 + 1;
    return unsigned(block.trailLast - block.trailFirst + 1) + second;
}

// The character Windows reads from the sequence at `bytes[i]` where glibc reads none, and the
// sequence's length; length 0 where Windows reads none either.
std::pair<char16_t, std::size_t> windowsOnlyCharacter(unsigned page, std::string_view bytes,
                                                      std::size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead == 0x80 && (page == 932 || page == 949))
        return { u'\u0080', 1 };
    if (i + 1 >= bytes.size())
        return { 0, 0 };
    const auto trail = static_cast<unsigned char>(bytes[i + 1]);
    if (page == 936) {
        const unsigned code = lead << 8 | trail;
        unsigned before = 0;
        for (const CellRange &range : scattered936) {
            if (code >= range.first && code <= range.last)
                return { char16_t(scatteredFirst + before + (code - range.first)), 2 };
            before += range.last - range.first + 1u;
        }
    }
    for (const UserDefinedBlock &block : userDefinedBlocks) {
        if (block.page != page || lead < block.leadFirst || lead > block.leadLast)
            continue;
        unsigned index;
        if (trail >= block.trailFirst && trail <= block.trailLast)
            index = trail - block.trailFirst;
        else if (block.trailFirst2 != 0 && trail >= block.trailFirst2 && trail <= block.trailLast2)
            index = unsigned(block.trailLast - block.trailFirst + 1) + (trail - block.trailFirst2);
        else
            continue;
        return { char16_t(block.first + (lead - block.leadFirst) * trailCount(block) + index), 2 };
    }
    return { 0, 0 };
}

// The bytes Windows writes for `c` where glibc writes none; empty where Windows has none either.
std::string windowsOnlyBytes(unsigned page, char16_t c)
{
    if (c == u'\u0080' && (page == 932 || page == 949))
        return "\x80";
    if (page == 936 && c >= scatteredFirst) {
        unsigned before = 0;
        for (const CellRange &range : scattered936) {
            const unsigned count = range.last - range.first + 1u;
            if (c < scatteredFirst + before + count) {
                const unsigned code = range.first + (c - scatteredFirst - before);
                return { char(code >> 8), char(code & 0xFF) };
            }
            before += count;
        }
    }
    for (const UserDefinedBlock &block : userDefinedBlocks) {
        const unsigned trails = trailCount(block);
        const unsigned cells = (block.leadLast - block.leadFirst + 1u) * trails;
        if (block.page != page || c < block.first || c >= block.first + cells)
            continue;
        const unsigned offset = c - block.first;
        const unsigned index = offset % trails;
        const unsigned firstRange = unsigned(block.trailLast - block.trailFirst + 1);
        const unsigned trail = index < firstRange ? block.trailFirst + index
                                                  : block.trailFirst2 + (index - firstRange);
        return { char(block.leadFirst + offset / trails), char(trail) };
    }
    return {};
}

std::u16string fromNativeUtf16(std::string_view bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

std::optional<std::u16string> decodeDoubleByte(unsigned page, std::string_view bytes)
{
    Iconv cd(nativeUtf16(), iconvName(page));
    if (!cd.valid())
        return std::nullopt;
    std::u16string text;
    for (std::size_t at = 0; at < bytes.size();) {
        std::string out;
        std::size_t consumed = 0;
        const bool whole = convertAll(cd.handle, bytes.substr(at), out, consumed);
        text += fromNativeUtf16(out);
        at += consumed;
        if (whole)
            break;
        const auto [character, length] = windowsOnlyCharacter(page, bytes, at);
        if (length == 0)
            return std::nullopt;
        text += character;
        at += length;
        iconv(cd.handle, nullptr, nullptr, nullptr, nullptr);
    }
    return text;
}

// Characters 950 holds twice, for which Windows writes the other code than glibc does.
std::string_view windowsPreferredBytes(unsigned page, char16_t c)
{
    if (page != 950)
        return {};
    switch (c) {
    case u'\u2550':
        return "\xF9\xF9";
    case u'\u255E':
        return "\xF9\xE9";
    case u'\u2561':
        return "\xF9\xEB";
    case u'\u256A':
        return "\xF9\xEA";
    default:
        return {};
    }
}

// `text` through the encoder, with what only Windows maps; on failure nothing, and `failedAt`
// is the index of the character the encoder refused.
std::optional<std::string> encodeDoubleByteAsIs(iconv_t cd, unsigned page, std::u16string_view text,
                                                std::size_t &failedAt)
{
    std::string bytes;
    std::size_t at = 0;
    while (at < text.size()) {
        if (const std::string_view preferred = windowsPreferredBytes(page, text[at]);
            !preferred.empty()) {
            bytes += preferred;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && windowsPreferredBytes(page, text[end]).empty())
            ++end;
        const std::u16string_view run = text.substr(at, end - at);
        const std::string_view in(reinterpret_cast<const char *>(run.data()), run.size() * 2);
        std::string out;
        std::size_t consumed = 0;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool whole = convertAll(cd, in, out, consumed);
        bytes += out;
        at += consumed / 2;
        if (whole)
            continue;
        const std::string extra = windowsOnlyBytes(page, text[at]);
        if (extra.empty()) {
            failedAt = at;
            return std::nullopt;
        }
        bytes += extra;
        ++at;
    }
    return bytes;
}

std::optional<std::string> encodeDoubleByte(unsigned page, std::u16string_view text,
                                            std::size_t &unencodable)
{
    unencodable = text.size();
    Iconv encoder(iconvName(page), nativeUtf16());
    if (!encoder.valid())
        return std::nullopt;
    std::optional<std::string> bytes =
            encodeDoubleByteAsIs(encoder.handle, page, text, unencodable);
    // A page may take a look-alike for a character it lacks without a word (a wave dash for a
    // full-width tilde), so the bytes must read back as the text they came from.
    if (!bytes || decodeDoubleByte(page, *bytes) == std::u16string(text))
        return bytes;
    for (std::size_t i = 0; i < text.size();) {
        const std::u16string_view character = text.substr(i, utf::characterLength(text, i));
        std::size_t ignored = 0;
        const std::optional<std::string> one =
                encodeDoubleByteAsIs(encoder.handle, page, character, ignored);
        if (!one || decodeDoubleByte(page, *one) != std::u16string(character)) {
            unencodable = i;
            break;
        }
        i += character.size();
    }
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
    // glibc's iconv holds every one of them; asking it would load its converter for every
    // file, while most project files are ASCII and need none.
    return page == utf8Page || isSingleBytePage(page) || isDoubleBytePage(page);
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
