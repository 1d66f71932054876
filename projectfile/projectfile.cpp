#include "projectfile.h"

#include "codepage.h"
#include "error.h"
#include "linebreaks.h"
#include "platform.h"
#include "utf.h"

#include <algorithm>
#include <cstdio>

namespace {

const char noMappingMessage[] =
        "No mapping for the Unicode character exists in the target multi-byte code page";
const char beyondCapacityMessage[] = "Text exceeds memo capacity";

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
        throw Error("Unknown code page \"" + name + "\"");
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
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAscii(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// The error for the character at `index` of `text`, which the encoding cannot hold; an index
// past the end blames the text as a whole.
Error unencodableAt(std::u16string_view text, std::size_t index, TextEncoding encoding,
                    const std::string &codePage)
{
    if (index >= text.size())
        return Error("The text cannot be written in " + encodingName(encoding, codePage));
    char codePoint[16];
    std::snprintf(codePoint, sizeof codePoint, "%04X", unsigned(utf::codePointAt(text, index)));
    return Error("The character U+" + std::string(codePoint) + " on line "
                 + std::to_string(linebreaks::lineOf(text, index)) + " cannot be written in "
                 + encodingName(encoding, codePage));
}

std::u16string decodeUtf16(std::string_view body, bool bigEndian)
{
    std::u16string text(body.size() / 2, u'\0');
    const int high = bigEndian ? 0 : 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hi = static_cast<unsigned char>(body[2 * i + std::size_t(high)]);
        const auto lo = static_cast<unsigned char>(body[2 * i + std::size_t(1 - high)]);
        text[i] = char16_t(hi << 8 | lo);
    }
    return text;
}

void appendUtf16(std::string &out, std::u16string_view text, bool bigEndian)
{
    const std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char hi = char(text[i] >> 8);
        const char lo = char(text[i] & 0xFF);
        out[at + 2 * i] = bigEndian ? hi : lo;
        out[at + 2 * i + 1] = bigEndian ? lo : hi;
    }
}

// `body`, without its mark, decoded; strictly where a byte the encoding leaves undefined would
// not survive the next save.
std::u16string decodeBody(std::string_view body, TextEncoding encoding, const std::string &codePage)
{
    std::optional<std::u16string> text;
    switch (encoding) {
    case TextEncoding::Utf8:
        text = utf::decodeUtf8(body);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        return decodeUtf16(body, encoding == TextEncoding::Utf16BE);
    case TextEncoding::Ansi:
        const unsigned page = ansiPage(codePage);
        // Every page holds ASCII as itself, and most project files hold nothing else.
        text = isAscii(body) ? std::u16string(body.begin(), body.end())
                             : platform::decodeCodePage(page, body);
        break;
    }
    if (!text)
        throw Error(noMappingMessage);
    return std::move(*text);
}

std::string fullPath(const std::string &fileName)
{
    return platform::fullPath(fileName);
}

Error cannotCreate(const std::string &fileName, std::string reason)
{
    // The reason ends the sentence without a period of its own, whichever layer worded it.
    while (!reason.empty()
           && (reason.back() == ' ' || reason.back() == '.' || reason.back() == '\n'
               || reason.back() == '\r'))
        reason.pop_back();
    return Error("Cannot create file \"" + fullPath(fileName) + "\". " + reason);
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

std::u16string decodeProjectText(std::string_view bytes, TextEncoding encoding,
                                 const std::string &ansiCodePage)
{
    const std::string_view mark = byteOrderMark(encoding);
    std::string_view body = bytes;
    if (!mark.empty() && body.starts_with(mark))
        body.remove_prefix(mark.size());
    // No encoding gives more than one character for three bytes, so a body this large is
    // refused before it is decoded into memory.
    if (std::ptrdiff_t(body.size() / 3) > MemoCapacity)
        throw Error(beyondCapacityMessage);
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    if (utf16 && body.size() % 2 != 0)
        throw Error(noMappingMessage); // a last half character would be dropped silently
    std::u16string text = linebreaks::withCrLf(decodeBody(body, encoding, ansiCodePage));
    if (std::ptrdiff_t(text.size()) > MemoCapacity)
        throw Error(beyondCapacityMessage);
    return text;
}

std::string encodeProjectText(std::u16string_view text, TextEncoding encoding,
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
        appendUtf16(result, text, encoding == TextEncoding::Utf16BE);
        return result;
    case TextEncoding::Ansi:
        const unsigned page = ansiPage(ansiCodePage);
        if (isAscii(text))
            return std::string(text.begin(), text.end());
        if (std::optional<std::string> bytes = platform::encodeCodePage(page, text, unencodable))
            return std::move(*bytes); // the ANSI code page has no mark
        break;
    }
    throw unencodableAt(text, unencodable, encoding, ansiCodePage);
}

std::string encodeProjectText(const ProjectText &text, TextEncoding encoding,
                              const std::string &ansiCodePage)
{
    std::size_t size = 0;
    bool ascii = true;
    text.forEachPiece([&](std::u16string_view piece) {
        size += piece.size();
        ascii = ascii && isAscii(piece);
    });
    // A code page converts the text as a whole, and every failure is reported on the text as a
    // whole: both take the joined text.
    if (encoding == TextEncoding::Ansi && !ascii)
        return encodeProjectText(text.text(), encoding, ansiCodePage);
    if (encoding == TextEncoding::Ansi)
        ansiPage(ansiCodePage); // an unknown page fails as it does for any text
    std::string result(byteOrderMark(encoding));
    result.reserve(result.size()
                   + (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE
                              ? 2 * size
                              : size));
    bool encodable = true;
    text.forEachPiece([&](std::u16string_view piece) {
        switch (encoding) {
        case TextEncoding::Utf8:
            encodable = encodable && utf::appendUtf8(result, piece, false) == piece.size();
            break;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            appendUtf16(result, piece, encoding == TextEncoding::Utf16BE);
            break;
        case TextEncoding::Ansi:
            result.append(piece.begin(), piece.end());
            break;
        }
    });
    if (!encodable)
        return encodeProjectText(text.text(), encoding, ansiCodePage);
    return result;
}

std::string readProjectFile(const std::string &fileName)
{
    // Decoding refuses any body of 3 * MemoCapacity + 3 bytes or more before it looks at it, so
    // a file of this many bytes is refused however long it is. Reading stops here, and a huge
    // file or an endless device costs bounded memory instead of all there is.
    constexpr std::size_t refusedLength = 3 * MemoCapacity + 6;
    std::string reason;
    std::optional<std::string> bytes = platform::readFile(fileName, refusedLength, reason);
    if (!bytes)
        throw Error("Cannot open file \"" + fullPath(fileName) + "\". " + reason);
    return std::move(*bytes);
}

void writeProjectFile(const std::string &fileName, std::string_view bytes)
{
    const platform::WriteResult result = platform::writeFile(fileName, bytes);
    switch (result.status) {
    case platform::WriteResult::Status::Written:
        return;
    case platform::WriteResult::Status::CannotCreate:
        throw cannotCreate(fileName, result.reason);
    case platform::WriteResult::Status::WriteFailed:
        break;
    }
    throw Error("Stream write error");
}

std::u16string loadProjectFile(const std::string &fileName, TextEncoding &encoding,
                               const std::string &ansiCodePage)
{
    const std::string bytes = readProjectFile(fileName);
    encoding = detectEncoding(bytes);
    return decodeProjectText(bytes, encoding, ansiCodePage);
}

void saveProjectFile(const std::string &fileName, std::u16string_view text, TextEncoding encoding,
                     const std::string &ansiCodePage)
{
    writeProjectFile(fileName, encodeProjectText(text, encoding, ansiCodePage));
}

void UpdateFileHistory(FileHistory &history, std::u16string name)
{
    if (!history.contains(name))
        history.append(std::move(name));
    while (history.size() > FileHistory::DropDownCount)
        history.removeAt(0);
}
