// parseXmlElements with expat, linked into the program so that it stays self-contained.
#include "common/asciicase.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "platform/xmllines.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string_view>

namespace platform {

namespace {

struct ParserDeleter
{
    void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};

// What the handlers build while expat reads.
struct Reading
{
    XML_Parser parser = nullptr;
    std::vector<XmlElement> elements;
    std::vector<std::size_t> open; // indices of the elements not yet ended; npos if not kept
    const std::vector<std::u16string> *kept = nullptr;
    std::vector<std::string> keptUtf8; // the same in UTF-8, as expat gives names
    bool doctype = false;
    // The lines of a document of one byte a character, or UTF-8, are counted here (expat
    // counts character by character): the document, how far it has been counted, and the
    // line reached there.
    std::string_view document;
    bool countsLines = false;
    std::size_t countedTo = 0;
    std::size_t line = 1;
};

// Whether the lines of `document` are its bytes CR and LF, as in every encoding expat reads but
// UTF-16.
bool hasByteLines(std::string_view document)
{
    const auto byte = [&](std::size_t i) {
        return i < document.size() ? static_cast<unsigned char>(document[i]) : 0x20U;
    };
    return byte(0) != 0xFE && byte(0) != 0xFF && byte(0) != 0 && byte(1) != 0;
}

// The 1-based line the element being started begins on. Line breaks are counted as XML reads
// them: CR LF, LF and a lone CR each one.
std::size_t lineOfElement(Reading &reading)
{
    const XML_Index at = XML_GetCurrentByteIndex(reading.parser);
    if (!reading.countsLines || at < 0 || std::size_t(at) < reading.countedTo
        || std::size_t(at) > reading.document.size())
        return std::size_t(XML_GetCurrentLineNumber(reading.parser));
    reading.line += lineBreaksBetween(reading.document.data() + reading.countedTo,
                                      reading.document.data() + at);
    reading.countedTo = std::size_t(at);
    return reading.line;
}

constexpr std::size_t notKept = std::size_t(-1);

// `name` without its namespace prefix.
std::string_view localName(std::string_view name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The element `name` as kept, when it is. Most elements of a large document are not: they are
// told apart without converting their names.
std::optional<std::u16string> keptName(const Reading &reading, std::string_view name)
{
    if (reading.keptUtf8.empty())
        return utf::fromUtf8(name);
    const auto kept = std::find(reading.keptUtf8.begin(), reading.keptUtf8.end(), name);
    if (kept == reading.keptUtf8.end())
        return std::nullopt;
    return (*reading.kept)[std::size_t(kept - reading.keptUtf8.begin())];
}

void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto &reading = *static_cast<Reading *>(data);
    std::optional<std::u16string> kept = keptName(reading, localName(name));
    if (!kept) {
        reading.open.push_back(notKept);
        return;
    }
    XmlElement element;
    element.name = std::move(*kept);
    element.line = lineOfElement(reading);
    for (const XML_Char **a = attributes; a[0] != nullptr; a += 2)
        element.attributes.emplace_back(utf::fromUtf8(localName(a[0])), utf::fromUtf8(a[1]));
    reading.open.push_back(reading.elements.size());
    reading.elements.push_back(std::move(element));
}

void XMLCALL endElement(void *data, const XML_Char *)
{
    static_cast<Reading *>(data)->open.pop_back();
}

void XMLCALL characters(void *data, const XML_Char *text, int length)
{
    auto &reading = *static_cast<Reading *>(data);
    if (!reading.open.empty() && reading.open.back() != notKept)
        reading.elements[reading.open.back()].text +=
                utf::fromUtf8(std::string_view(text, std::size_t(length)));
}

void XMLCALL startDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
{
    auto &reading = *static_cast<Reading *>(data);
    reading.doctype = true;
    XML_StopParser(reading.parser, XML_FALSE);
}

// The Windows code pages of one byte a character ("windows-1252", as XmlLite reads them on
// Windows), which expat does not know itself; it knows UTF-8, UTF-16 and ISO-8859-1.
int XMLCALL unknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    std::string lower;
    for (const char *c = name; *c != '\0'; ++c)
        lower += ascii::toLower(*c);
    constexpr std::string_view prefix = "windows-";
    if (!lower.starts_with(prefix) || lower.size() > prefix.size() + 5
        || lower.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return XML_STATUS_ERROR;
    const unsigned page = unsigned(std::stoul(lower.substr(prefix.size())));
    if (!hasCodePage(page))
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        const std::optional<std::u16string> decoded = decodeCodePage(page, std::string_view(&c, 1));
        if (!decoded || decoded->size() != 1)
            return XML_STATUS_ERROR; // a page of two bytes a character
        info->map[byte] = int(decoded->front());
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// A random number drawn once: what expat would draw for each parser, so that a document
// crafted to make its hash tables collide cannot.
unsigned long hashSalt()
{
    static const unsigned long salt = [] {
        std::random_device random;
        unsigned long drawn = 0;
        for (std::size_t bits = 0; bits < sizeof drawn * CHAR_BIT; bits += 32)
            drawn = (drawn << 16 << 16) | random();
        return drawn != 0 ? drawn : 1; // 0 would leave expat to draw its own
    }();
    return salt;
}

} // namespace

std::optional<std::vector<XmlElement>> parseXmlElements(std::string_view bytes, std::string &reason,
                                                        const std::vector<std::u16string> &kept)
{
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        reason = "Not enough memory to read XML";
        return std::nullopt;
    }
    Reading reading;
    reading.parser = parser.get();
    reading.kept = &kept;
    reading.document = bytes;
    reading.countsLines = hasByteLines(bytes);
    for (const std::u16string &name : kept)
        reading.keptUtf8.push_back(utf::toUtf8(name));
    // One secret salt for the run's hash tables rather than one drawn from the system for
    // each document: lint reads thousands of small ones.
    XML_SetHashSalt(parser.get(), hashSalt());
    XML_SetUserData(parser.get(), &reading);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    XML_SetCharacterDataHandler(parser.get(), characters);
    XML_SetStartDoctypeDeclHandler(parser.get(), startDoctype);
    XML_SetUnknownEncodingHandler(parser.get(), unknownEncoding, nullptr);
    // Fed in parts: expat copies what it is given into a buffer of its own, which a document fed
    // whole would double.
    constexpr std::size_t part = std::size_t(1) << 20;
    XML_Status status = XML_STATUS_OK;
    do {
        const std::string_view now = bytes.substr(0, part);
        bytes.remove_prefix(now.size());
        status = XML_Parse(parser.get(), now.data(), int(now.size()), bytes.empty());
    } while (status == XML_STATUS_OK && !bytes.empty());
    if (status == XML_STATUS_OK)
        return std::move(reading.elements);
    reason = "line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": "
            + (reading.doctype ? "a document type declaration is not allowed"
                               : XML_ErrorString(XML_GetErrorCode(parser.get())));
    return std::nullopt;
}

} // namespace platform
