// readXmlElements with expat, linked into the program so that it stays self-contained.
#include "platform.h"
#include "utf.h"

#include <expat.h>

#include <memory>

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
    bool doctype = false;
};

constexpr std::size_t notKept = std::size_t(-1);

std::u16string localName(const XML_Char *name)
{
    const std::u16string full = utf::fromUtf8(name);
    const std::size_t colon = full.find(u':');
    return colon == std::u16string::npos ? full : full.substr(colon + 1);
}

void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attributes)
{
    auto &reading = *static_cast<Reading *>(data);
    XmlElement element;
    element.name = localName(name);
    if (!isKeptElement(element.name, *reading.kept)) {
        reading.open.push_back(notKept);
        return;
    }
    element.line = std::size_t(XML_GetCurrentLineNumber(reading.parser));
    for (const XML_Char **a = attributes; a[0] != nullptr; a += 2)
        element.attributes.emplace_back(localName(a[0]), utf::fromUtf8(a[1]));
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
        lower += char(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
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

} // namespace

std::optional<std::vector<XmlElement>> readXmlElements(std::string_view bytes, std::string &reason,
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
