// The ANSI code pages on POSIX systems, converted as Windows converts them: glibc's iconv
// supplies the tables, and the cells where Windows and iconv disagree (undefined single-byte
// values, user-defined double-byte cells, duplicate pairs) are settled here.

#include "platform/platform.h"

#include "platform/codepages.h"

#include "platform/utf.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <iconv.h>

namespace platform {

namespace {

// ---- Code pages ----------------------------------------------------------------------------

constexpr unsigned utf8Page = 65001;

bool isSingleBytePage(unsigned page)
{
    return isCodePageOfKind(page, PageKind::SingleByte);
}

bool isDoubleBytePage(unsigned page)
{
    return isCodePageOfKind(page, PageKind::DoubleByte);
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

} // namespace

bool hasCodePage(unsigned page)
{
    // glibc's iconv holds every one of them; asking it would load its converter for every
    // file, while most project files are ASCII and need none.
    return findCodePage(page) != nullptr;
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

} // namespace platform
