// readXmlElements with expat, linked into the program so that it stays self-contained.
#include "platform.h"
#include "utf.h"

#include <expat.h>

#include <climits>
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
    std::vector<std::size_t> open; // indices of the elements not yet ended
    bool doctype = false;
};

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
    if (!reading.open.empty())
        reading.elements[reading.open.back()].text +=
                utf::fromUtf8(std::string_view(text, std::size_t(length)));
}

void XMLCALL startDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
{
    auto &reading = *static_cast<Reading *>(data);
    reading.doctype = true;
    XML_StopParser(reading.parser, XML_FALSE);
}

} // namespace

std::optional<std::vector<XmlElement>> readXmlElements(std::string_view bytes, std::string &reason)
{
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        reason = "Not enough memory to read XML";
        return std::nullopt;
    }
    Reading reading;
    reading.parser = parser.get();
    XML_SetUserData(parser.get(), &reading);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    XML_SetCharacterDataHandler(parser.get(), characters);
    XML_SetStartDoctypeDeclHandler(parser.get(), startDoctype);
    // Fed in parts that an int can count.
    constexpr std::size_t part = INT_MAX / 2;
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
