#include "projectfile/projectfile.h"

#include "common/error.h"
#include "platform/codepages.h"
#include "platform/utf.h"
#include "projectfile/codepage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <optional>
#include <vector>

namespace {

std::string codePageOrSystem(const std::string &codePage)
{
    return codePage.empty() ? ansiCodePageName() : codePage;
}

// The number of the code page an ANSI text is read and written in. Throws for a name the
// system cannot convert.
unsigned ansiPage(const std::string &codePage)
{
    const std::string name = codePageOrSystem(codePage);
    const unsigned page = codePageNumber(name);
    if (page == 0 || !platform::hasCodePage(page))
        throw Error(ErrorKind::UnknownCodePage, "Unknown code page \"" + name + "\"");
    return page;
}

std::string encodingName(TextEncoding encoding, const std::string &codePage)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf16LE:
        return "UTF-16LE";
    case TextEncoding::Utf16BE:
        return "UTF-16BE";
    case TextEncoding::Ansi:
        break;
    }
    return "code page " + codePageOrSystem(codePage);
}

bool isAscii(std::string_view bytes)
{
    // Eight bytes at a time: most project files are ASCII throughout.
    constexpr std::uint64_t topBits = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, bytes.data() + i, sizeof eight);
        if ((eight & topBits) != 0)
            return false;
    }
    return std::all_of(bytes.begin() + std::ptrdiff_t(i), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends `text` a byte per code unit when it is ASCII alone, and leaves `out` as it was
// otherwise: one pass that checks and copies at once.
bool appendAscii(std::string &out, std::u16string_view text)
{
    const std::size_t at = out.size();
    out.resize(at + text.size());
    char *to = out.data() + at;
    char16_t beyond = 0;
    for (const char16_t c : text) {
        beyond |= c;
        *to++ = char(c);
    }
    if (beyond < 0x80)
        return true;
    out.resize(at);
    return false;
}

// The error for the character at `index` of `text`, which the encoding cannot hold; an index
// past the end blames the text as a whole.
Error unencodableAt(std::u16string_view text, std::size_t index, TextEncoding encoding,
                    const std::string &codePage)
{
    if (index >= text.size())
        return Error(ErrorKind::Unencodable,
                     "The text cannot be written in " + encodingName(encoding, codePage));
    char codePoint[16];
    std::snprintf(codePoint, sizeof codePoint, "%04X", unsigned(utf::codePointAt(text, index)));
    const std::ptrdiff_t line = linebreaks::lineOf(text, index);
    return Error(ErrorKind::Unencodable,
                 "The character U+" + std::string(codePoint) + " on line " + std::to_string(line)
                         + " cannot be written in " + encodingName(encoding, codePage),
                 line);
}

// The byte order of a UTF-16 encoding, decided here alone: where in each pair of bytes the
// high byte stands.
std::size_t highByteOf(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16BE ? 0 : 1;
}

std::u16string decodeUtf16(std::string_view body, TextEncoding encoding)
{
    std::u16string text(body.size() / 2, u'\0');
    const std::size_t high = highByteOf(encoding);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hi = static_cast<unsigned char>(body[2 * i + high]);
        const auto lo = static_cast<unsigned char>(body[2 * i + (1 - high)]);
        text[i] = char16_t(hi << 8 | lo);
    }
    return text;
}

void appendUtf16(std::string &out, std::u16string_view text, TextEncoding encoding)
{
    const std::size_t at = out.size();
    const std::size_t high = highByteOf(encoding);
    out.resize(at + 2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[at + 2 * i + high] = char(text[i] >> 8);
        out[at + 2 * i + (1 - high)] = char(text[i] & 0xFF);
    }
}

// `body`, without its mark, decoded as it stands (its breaks as they are); nothing where the
// encoding does not define its bytes. Strict where a byte the encoding leaves undefined would
// not survive the next save.
std::optional<std::u16string> decodeBody(std::string_view body, TextEncoding encoding,
                                         const std::string &codePage)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return utf::decodeUtf8(body);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        if (body.size() % 2 != 0)
            return std::nullopt; // a last half character would be dropped silently
        return decodeUtf16(body, encoding);
    case TextEncoding::Ansi:
        break;
    }
    const unsigned page = ansiPage(codePage);
    // Every page holds ASCII as itself, and most project files hold nothing else.
    if (isAscii(body))
        return std::u16string(body.begin(), body.end());
    return platform::decodeCodePage(page, body);
}

// The fewest code units, breaks counted as CR LF, that `body` can decode to, whatever is wrong
// with its bytes.
std::size_t leastLength(std::string_view body, TextEncoding encoding, const std::string &codePage)
{
    if (isUtf16(encoding))
        return body.size() / 2;
    const bool doubleByte = encoding == TextEncoding::Ansi
            && platform::isCodePageOfKind(ansiPage(codePage), platform::PageKind::DoubleByte);
    std::size_t units = 0;
    std::size_t halves = 0; // bytes of a double-byte page that may be half a character
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<unsigned char>(body[i]);
        if (byte == '\n')
            units += i > 0 && body[i - 1] == '\r' ? 0 : 2; // a lone LF becomes CR LF
        else if (byte == '\r')
            units += i + 1 < body.size() && body[i + 1] == '\n' ? 1 : 2;
        else if (byte >= 0x80 && doubleByte)
            ++halves;
        else if (byte >= 0x80 && encoding == TextEncoding::Utf8)
            units += byte >= 0xF0 ? 2 : (byte & 0xC0) != 0x80 ? 1 : 0; // by lead bytes
        else
            ++units; // ASCII, or a character of a single-byte page
    }
    return units + halves / 2;
}

// Refuses a text whose bytes cannot decode to anything that fits: the size is judged before
// what is wrong with the bytes.
void checkSize(std::string_view body, TextEncoding encoding, const std::string &codePage,
               std::size_t capacity)
{
    if (leastLength(body, encoding, codePage) > capacity)
        throw Error::tooLarge();
}

// The 1-based line of the first bytes of `body` that `encoding` cannot decode, found by
// decoding ever longer parts of it: where every code unit is a byte, a part that ends just
// after a CR or LF byte splits no character, so once such a part fails to decode every longer
// one does, and a binary search over the breaks finds the line. 0 for UTF-16, whose only
// failure is an odd byte at the end.
std::ptrdiff_t undecodableLine(std::string_view body, TextEncoding encoding,
                               const std::string &codePage)
{
    if (isUtf16(encoding))
        return 0;
    std::vector<std::size_t> ends{ 0 }; // ends of parts, after each break byte
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' || body[i] == '\n')
            ends.push_back(i + 1);
    }
    const auto decodes = [&](std::size_t end) {
        return decodeBody(body.substr(0, end), encoding, codePage).has_value();
    };
    // The longest part that decodes; the bytes after it, up to the next break, do not.
    const auto firstFailing = std::partition_point(ends.begin() + 1, ends.end(), decodes);
    const std::optional<std::u16string> good =
            decodeBody(body.substr(0, *(firstFailing - 1)), encoding, codePage);
    return good ? linebreaks::lineOf(*good, std::u16string::npos) : 0;
}

std::string_view withoutMark(std::string_view bytes, TextEncoding encoding)
{
    const std::string_view mark = byteOrderMark(encoding);
    if (!mark.empty() && bytes.starts_with(mark))
        bytes.remove_prefix(mark.size());
    return bytes;
}

// The text of `body` with its breaks made CR LF, and the breaks it held.
LoadedText decodeChecked(std::string_view body, TextEncoding encoding, const std::string &codePage,
                         std::ptrdiff_t capacity)
{
    const std::size_t most = std::size_t(std::max<std::ptrdiff_t>(capacity, 0));
    // No encoding gives less than one code unit for three bytes: a body this large is refused
    // before it is decoded into memory.
    if (body.size() / 3 > most)
        throw Error::tooLarge();
    std::optional<std::u16string> text = decodeBody(body, encoding, codePage);
    if (!text) {
        checkSize(body, encoding, codePage, most);
        throw Error::noMapping(undecodableLine(body, encoding, codePage));
    }
    LoadedText loaded{ encoding, linebreaks::styleOf(*text), {} };
    // A text whose breaks are all CR LF already, or that has none, is kept as it is.
    const bool crLf =
            loaded.breaks == linebreaks::Style::CrLf || loaded.breaks == linebreaks::Style::None;
    loaded.text = crLf ? std::move(*text) : linebreaks::withCrLf(std::move(*text));
    if (loaded.text.size() > most)
        throw Error::tooLarge();
    return loaded;
}

std::string fullPath(const std::string &fileName)
{
    return platform::fullPath(fileName);
}

// The mark of `encoding` followed by `text` in it, exactly as held; throws for a character
// the encoding cannot hold.
std::string encodeJoined(std::u16string_view text, TextEncoding encoding,
                         const std::string &ansiCodePage)
{
    std::string result(byteOrderMark(encoding));
    std::size_t unencodable = text.size();
    switch (encoding) {
    case TextEncoding::Utf8:
        unencodable = utf::appendUtf8(result, text, false);
        if (unencodable < text.size())
            break;
        return result;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        // UTF-16 holds every code unit, a lone surrogate read from such a file included.
        appendUtf16(result, text, encoding);
        return result;
    case TextEncoding::Ansi:
        const unsigned page = ansiPage(ansiCodePage);
        if (utf::isAscii(text))
            return std::string(text.begin(), text.end());
        if (std::optional<std::string> bytes = platform::encodeCodePage(page, text, unencodable))
            return std::move(*bytes); // the ANSI code page has no mark
        break;
    }
    throw unencodableAt(text, unencodable, encoding, ansiCodePage);
}

} // namespace

TextEncoding detectEncoding(std::string_view bytes)
{
    for (const TextEncoding encoding :
         { TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE }) {
        if (bytes.starts_with(byteOrderMark(encoding)))
            return encoding;
    }
    return TextEncoding::Ansi;
}

std::string_view byteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return "\xEF\xBB\xBF";
    case TextEncoding::Utf16LE:
        return "\xFF\xFE";
    case TextEncoding::Utf16BE:
        return "\xFE\xFF";
    case TextEncoding::Ansi:
        break;
    }
    return {};
}

LoadedText loadProjectText(std::string_view bytes, const std::string &ansiCodePage,
                           std::ptrdiff_t capacity)
{
    const TextEncoding encoding = detectEncoding(bytes);
    return decodeChecked(withoutMark(bytes, encoding), encoding, ansiCodePage, capacity);
}

std::u16string joinedLines(const ProjectText &text, std::u16string_view lineBreak)
{
    std::size_t size = 0;
    std::ptrdiff_t lines = 0;
    for (; text.hasLine(lines); ++lines)
        size += text.lineView(lines).size();
    std::u16string joined;
    joined.reserve(size + std::size_t(lines) * lineBreak.size());
    for (std::ptrdiff_t i = 0; i < lines; ++i) {
        if (i > 0)
            joined.append(lineBreak);
        joined.append(text.lineView(i));
    }
    return joined;
}

std::string encodeProjectText(const ProjectText &text, linebreaks::Style breaks,
                              TextEncoding encoding, const std::string &ansiCodePage)
{
    const std::u16string_view lineBreak = linebreaks::breakOf(breaks);
    std::size_t units = 0;
    std::ptrdiff_t lines = 0;
    for (; text.hasLine(lines); ++lines)
        units += text.lineView(lines).size() + lineBreak.size();
    if (encoding == TextEncoding::Ansi)
        static_cast<void>(ansiPage(ansiCodePage)); // an unknown page fails before anything else
    std::string result(byteOrderMark(encoding));
    result.reserve(result.size() + (isUtf16(encoding) ? 2 : 1) * units);
    // Line by line while each line is encoded alone as the whole text would encode it: UTF-8,
    // UTF-16 and ASCII in a code page. The rest, and every failure with its message, goes the
    // way of the joined text.
    const auto append = [&](std::u16string_view piece) {
        switch (encoding) {
        case TextEncoding::Utf8:
            return utf::appendUtf8(result, piece, false) == piece.size();
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            appendUtf16(result, piece, encoding);
            return true;
        case TextEncoding::Ansi:
            break;
        }
        return appendAscii(result, piece);
    };
    for (std::ptrdiff_t i = 0; i < lines; ++i) {
        if ((i > 0 && !append(lineBreak)) || !append(text.lineView(i)))
            return encodeJoined(joinedLines(text, lineBreak), encoding, ansiCodePage);
    }
    return result;
}

std::string readProjectFile(const std::string &fileName, platform::FileKind kinds,
                            std::optional<platform::FileStamp> *stamp,
                            const platform::Beneath *beneath)
{
    std::string reason;
    std::optional<std::string> bytes = beneath
            ? platform::readFile(*beneath, readLimit, reason, kinds)
            : platform::readFile(fileName, readLimit, reason, kinds, stamp);
    if (!bytes)
        throw Error::cannotOpen(fullPath(fileName), reason);
    return std::move(*bytes);
}

std::string readProjectInput(std::istream &in)
{
    std::string bytes;
    char buffer[64 * 1024];
    while (bytes.size() < readLimit) {
        in.read(buffer, std::streamsize(std::min(sizeof buffer, readLimit - bytes.size())));
        if (in.gcount() <= 0)
            break;
        bytes.append(buffer, std::size_t(in.gcount()));
    }
    if (in.bad())
        throw Error(ErrorKind::CannotOpen, "Cannot read standard input");
    in.clear();
    return bytes;
}

void writeProjectFile(const std::string &fileName, std::string_view bytes,
                      const platform::Beneath *beneath)
{
    const platform::WriteResult result =
            beneath ? platform::writeFile(*beneath, bytes) : platform::writeFile(fileName, bytes);
    switch (result.status) {
    case platform::WriteResult::Status::Written:
        return;
    case platform::WriteResult::Status::CannotCreate:
        throw Error::cannotCreate(fullPath(fileName), result.reason);
    case platform::WriteResult::Status::WriteFailed:
        break;
    }
    // The words of the window's message, and the system's reason after them.
    throw Error::writeFailed(result.reason);
}

LoadedText loadProjectFile(const std::string &fileName, const std::string &ansiCodePage,
                           std::ptrdiff_t capacity, std::optional<platform::FileStamp> *stamp)
{
    std::optional<platform::FileStamp> read;
    LoadedText loaded = loadProjectText(
            readProjectFile(fileName, platform::FileKind::Regular, &read), ansiCodePage, capacity);
    if (stamp != nullptr)
        *stamp = read;
    return loaded;
}

void saveProjectFile(const std::string &fileName, const ProjectText &text, linebreaks::Style breaks,
                     TextEncoding encoding, const std::string &ansiCodePage)
{
    writeProjectFile(fileName, encodeProjectText(text, breaks, encoding, ansiCodePage));
}
