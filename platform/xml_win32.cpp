// parseXmlElements with XmlLite, which comes with Windows: no library to carry. It and the
// memory stream it reads from are loaded from the system folder when first needed (mingw-w64
// ships no import library for XmlLite, and the program imports only the most basic DLLs), and
// from there only, so that no DLL beside a project can stand in for them.
#include "platform/platform.h"
#include "platform/systemfunction.h"
#include "platform/utf.h"
#include "platform/xmllines.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <objidl.h>
#include <xmllite.h>

#include <climits>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// Holds a COM interface and releases it.
template<typename Interface>
struct Held
{
    Interface *p = nullptr;
    Held() = default;
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

std::u16string text(const wchar_t *chars, UINT length)
{
    return std::u16string(chars, chars + length);
}

std::u16string localName(IXmlReader *reader)
{
    const wchar_t *name = nullptr;
    UINT length = 0;
    reader->GetLocalName(&name, &length);
    return text(name, length);
}

std::u16string value(IXmlReader *reader)
{
    const wchar_t *chars = nullptr;
    UINT length = 0;
    reader->GetValue(&chars, &length);
    return text(chars, length);
}

UINT lineNumber(IXmlReader *reader)
{
    UINT line = 0;
    reader->GetLineNumber(&line);
    return line;
}

UINT linePosition(IXmlReader *reader)
{
    UINT position = 0;
    reader->GetLinePosition(&position);
    return position;
}

using CreateReader = HRESULT(WINAPI *)(REFIID, void **, IMalloc *);
using CreateMemoryStream = IStream *(WINAPI *)(const BYTE *, UINT);

// XmlLite's errors are HRESULTs without a text in the system's message table.
std::string errorText(HRESULT error)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(error));
    return std::string("not well-formed XML (error ") + code + ")";
}

// How many bytes of white space open `bytes` before its first tag, where they can be left out
// without changing the document: 0 when there is a byte-order mark, when the tag is an XML
// declaration (which must come first, so the reader is to refuse it), or when the bytes are not
// in an encoding that writes ASCII as single bytes.
std::size_t insignificantLead(std::string_view bytes)
{
    const auto isSpace = [&](std::size_t at) {
        return at < bytes.size()
                && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r'
                    || bytes[at] == '\n');
    };
    std::size_t at = 0;
    while (isSpace(at))
        ++at;
    const bool declaration = bytes.substr(at).starts_with("<?xml") && isSpace(at + 5);
    if (at == 0 || at + 1 >= bytes.size() || bytes[at] != '<' || bytes[at + 1] == '\0'
        || declaration)
        return 0;
    return at;
}

} // namespace

std::optional<std::vector<XmlElement>> parseXmlElements(std::string_view bytes, std::string &reason,
                                                        const std::vector<std::u16string> &kept)
{
    if (bytes.size() > UINT_MAX) {
        reason = "The file is too large";
        return std::nullopt;
    }
    static const auto create =
            win32::systemFunction<CreateReader>(L"xmllite.dll", "CreateXmlReader");
    static const auto createStream =
            win32::systemFunction<CreateMemoryStream>(L"shlwapi.dll", "SHCreateMemStream");
    if (!create || !createStream) {
        reason = "XmlLite (xmllite.dll) is not available";
        return std::nullopt;
    }
    // Wine's XmlLite finds no encoding in a document that opens with white space instead of a
    // declaration or a tag (as some IDEs' templates do), and reads it as empty. That white space
    // means nothing to XML: the reader starts after it, and its lines are counted back in.
    const std::size_t lead = insignificantLead(bytes);
    const UINT leadLines = UINT(lineBreaksBetween(bytes.data(), bytes.data() + lead));
    bytes.remove_prefix(lead);
    Held<IStream> stream;
    stream.p = createStream(reinterpret_cast<const BYTE *>(bytes.data()), UINT(bytes.size()));
    Held<IXmlReader> reader;
    if (!stream.p
        || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void **>(&reader.p), nullptr))
        || FAILED(reader.p->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit))
        || FAILED(reader.p->SetInput(stream.p))) {
        reason = "Not enough memory to read XML";
        return std::nullopt;
    }
    std::vector<XmlElement> elements;
    std::vector<std::size_t> open; // indices of the elements not yet ended; npos if not kept
    constexpr std::size_t notKept = std::size_t(-1);
    XmlNodeType type = XmlNodeType_None;
    HRESULT result = S_OK;
    // Some versions of XmlLite (Wine's) answer a document cut off inside an element, or inside
    // a CDATA section, not with an error but with the same text node again and again. XmlLite
    // never gives two text nodes of one kind in a row otherwise, nor two CDATA sections at one
    // place: such a pair ends the reading, and the open element makes it a failure.
    bool rootSeen = false;
    XmlNodeType previous = XmlNodeType_None;
    std::pair<UINT, UINT> previousPlace;
    while ((result = reader.p->Read(&type)) == S_OK && type != XmlNodeType_None) {
        const std::pair<UINT, UINT> place(lineNumber(reader.p), linePosition(reader.p));
        if (type == previous
            && (type == XmlNodeType_Whitespace || type == XmlNodeType_Text
                || (type == XmlNodeType_CDATA && place == previousPlace)))
            break;
        previous = type;
        previousPlace = place;
        switch (type) {
        case XmlNodeType_Element: {
            rootSeen = true;
            XmlElement element;
            element.name = localName(reader.p);
            const bool empty = reader.p->IsEmptyElement();
            if (!isKeptElement(element.name, kept)) {
                if (!empty)
                    open.push_back(notKept);
                break;
            }
            element.line = leadLines + lineNumber(reader.p);
            for (HRESULT a = reader.p->MoveToFirstAttribute(); a == S_OK;
                 a = reader.p->MoveToNextAttribute()) {
                if (!reader.p->IsDefault())
                    element.attributes.emplace_back(localName(reader.p), value(reader.p));
            }
            reader.p->MoveToElement();
            if (!empty)
                open.push_back(elements.size());
            elements.push_back(std::move(element));
            break;
        }
        case XmlNodeType_EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace:
            if (!open.empty() && open.back() != notKept)
                elements[open.back()].text += value(reader.p);
            break;
        default:
            break;
        }
    }
    // A reader that stops without an error before the root element, or inside it, has not read
    // the document: what it gave is no whole document, and the other platform's parser would
    // refuse it.
    if (SUCCEEDED(result) && rootSeen && open.empty())
        return elements;
    reason = "line " + std::to_string(leadLines + lineNumber(reader.p)) + ": "
            + (FAILED(result)     ? errorText(result)
                       : rootSeen ? "the document ends inside an element"
                                  : "no element found");
    return std::nullopt;
}

} // namespace platform
