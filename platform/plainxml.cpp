// readXmlElements: the documents the IDE writes read without the parser, the others by it.
//
// A .dproj is plain XML: UTF-8, elements and attributes with names of ASCII letters and
// digits, the five named entities at most, a comment or a CDATA section here and there. Lint reads
// thousands of them, and a parser spends most of its time on what such a document never holds
// (encodings, a document type, namespaces, hash tables safe from crafted names). This reader takes
// a document only when every part of it is of that plain kind and well-formed, so that what it
// gives is what the parser would; anything else (another encoding, a name outside ASCII, a
// character reference, a break inside an attribute's value, any error at all) is handed to the
// parser, which reads it and words its errors as before.
#include "common/asciicase.h"
#include "platform/bytescan.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "platform/xmllines.h"

#include <algorithm>

namespace platform {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart(char c)
{
    return ascii::isLetter(c) || c == '_';
}

// Without ':', so that a name is its own local name.
bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The length of the UTF-8 character at `i` of `bytes` when it is one a plain document holds
// beyond ASCII: any but the C1 controls, U+FFFE and U+FFFF; 0 otherwise.
std::size_t plainCharacterLength(std::string_view bytes, std::size_t i)
{
    const utf::Utf8Character c = utf::utf8CharacterAt(bytes, i);
    const bool plain = c.codePoint >= 0xA0 && c.codePoint != 0xFFFE && c.codePoint != 0xFFFF;
    return plain ? c.length : 0;
}

// Whether `bytes` is UTF-8 of the characters a plain document holds: no control character but
// tab, CR and LF, no DEL, and outside ASCII as plainCharacterLength tells. Runs of printable
// ASCII, the bulk of a document, are skipped eight bytes at a time.
bool isPlainText(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        i += bytescan::printableRun(bytes, i);
        if (i == bytes.size())
            break;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            const std::size_t length = plainCharacterLength(bytes, i);
            if (length == 0)
                return false;
            i += length;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

std::u16string widened(std::string_view ascii)
{
    std::u16string wide(ascii.size(), u'\0');
    for (std::size_t i = 0; i < ascii.size(); ++i)
        wide[i] = char16_t(ascii[i]);
    return wide;
}

class PlainReader
{
public:
    PlainReader(std::string_view document, const std::vector<std::u16string> &kept)
        : m_document(document), m_at(document.data()), m_end(document.data() + document.size()),
          m_counted(document.data()), m_kept(kept)
    {
        for (const std::u16string &name : kept)
            m_keptUtf8.push_back(utf::toUtf8(name));
        // Room for the elements a project's .dproj keeps, so that they are seldom moved.
        m_elements.reserve(64);
    }

    // The elements kept, or nothing when the document is not plain or not well-formed.
    std::optional<std::vector<XmlElement>> read()
    {
        if (m_document.starts_with("\xEF\xBB\xBF"))
            m_at += 3;
        if (!isPlainText(std::string_view(m_at, std::size_t(m_end - m_at))))
            return std::nullopt;
        if (startsWith("<?xml") && !declaration())
            return std::nullopt;
        if (!misc() || m_at == m_end || !content() || !misc() || m_at != m_end)
            return std::nullopt;
        return std::move(m_elements);
    }

private:
    struct Open
    {
        std::string_view name;
        std::size_t element; // its index among those kept; notKept if it is not
    };
    static constexpr std::size_t notKept = std::size_t(-1);

    bool startsWith(std::string_view text) const
    {
        return std::size_t(m_end - m_at) >= text.size()
                && std::memcmp(m_at, text.data(), text.size()) == 0;
    }

    // Skips white space; whether there was any.
    bool space()
    {
        const char *const from = m_at;
        while (m_at != m_end && isSpace(*m_at))
            ++m_at;
        return m_at != from;
    }

    bool take(char c)
    {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool name(std::string_view &read)
    {
        if (m_at == m_end || !isNameStart(*m_at))
            return false;
        const char *const from = m_at++;
        while (m_at != m_end && isNameChar(*m_at))
            ++m_at;
        read = std::string_view(from, std::size_t(m_at - from));
        return true;
    }

    // A quoted value of letters, digits, '.' and '-' (a version, an encoding's name).
    bool quoted(std::string_view &read)
    {
        if (m_at == m_end || (*m_at != '"' && *m_at != '\''))
            return false;
        const char quote = *m_at++;
        const char *const from = m_at;
        while (m_at != m_end && isNameChar(*m_at))
            ++m_at;
        read = std::string_view(from, std::size_t(m_at - from));
        return take(quote);
    }

    // S? '=' S?
    bool equals()
    {
        space();
        if (!take('='))
            return false;
        space();
        return true;
    }

    // <?xml version="1.0" encoding="utf-8"?>, the encoding optional and named in any case.
    bool declaration()
    {
        m_at += 5;
        std::string_view word;
        std::string_view value;
        if (!space() || !name(word) || word != "version" || !equals() || !quoted(value)
            || value != "1.0")
            return false;
        if (space() && m_at != m_end && *m_at != '?') {
            if (!name(word) || word != "encoding" || !equals() || !quoted(value))
                return false;
            if (!ascii::equalNoCase<char>(value, "utf-8"))
                return false;
            space();
        }
        return take('?') && take('>');
    }

    // <!-- ... -->, which holds no "--".
    bool comment()
    {
        m_at += 4;
        const std::string_view rest(m_at, std::size_t(m_end - m_at));
        const std::size_t dashes = rest.find("--");
        if (dashes == std::string_view::npos || dashes + 2 >= rest.size()
            || rest[dashes + 2] != '>')
            return false;
        m_at += dashes + 3;
        return true;
    }

    // White space and comments, as may stand before and after the root element.
    bool misc()
    {
        for (;;) {
            space();
            if (!startsWith("<!--"))
                return true;
            if (!comment())
                return false;
        }
    }

    // The character a named entity at m_at ('&') stands for, past it; 0 for any other.
    char entity()
    {
        static constexpr std::pair<std::string_view, char> named[] = {
            { "&amp;", '&' },  { "&lt;", '<' },    { "&gt;", '>' },
            { "&quot;", '"' }, { "&apos;", '\'' },
        };
        for (const auto &[text, c] : named) {
            if (startsWith(text)) {
                m_at += text.size();
                return c;
            }
        }
        return 0;
    }

    // An attribute's value after its opening `quote`, up to and past the closing one; kept in
    // `value` when it is asked for.
    bool attributeValue(char quote, std::string *value)
    {
        for (;;) {
            const char *from = m_at;
            m_at = bytescan::valueStop(m_at, m_end, quote);
            if (value)
                value->append(from, std::size_t(m_at - from));
            if (m_at == m_end)
                return false;
            if (*m_at == quote) {
                ++m_at;
                return true;
            }
            // Breaks and tabs are read as spaces, and '<' may not stand there: the parser's.
            if (*m_at != '&')
                return false;
            const char c = entity();
            if (c == 0)
                return false;
            if (value)
                *value += c;
        }
    }

    // The 1-based line of `at`: counted on from the last element asked about.
    std::size_t lineOf(const char *at)
    {
        m_line += lineBreaksBetween(m_counted, at);
        m_counted = at;
        return m_line;
    }

    std::size_t keptIndex(std::string_view name) const
    {
        if (m_kept.empty())
            return 0;
        const auto found = std::find(m_keptUtf8.begin(), m_keptUtf8.end(), name);
        return found == m_keptUtf8.end() ? notKept : std::size_t(found - m_keptUtf8.begin());
    }

    // A start tag at m_at ('<' and a name's first character); whether it is also the end.
    bool startTag(bool &ended)
    {
        const char *const tag = m_at++;
        std::string_view tagName;
        if (!name(tagName))
            return false;
        XmlElement *element = nullptr;
        const std::size_t kept = keptIndex(tagName);
        if (kept != notKept) {
            element = &m_elements.emplace_back();
            element->name = m_kept.empty() ? widened(tagName) : m_kept[kept];
            element->line = lineOf(tag);
        }
        m_attributeNames.clear();
        for (;;) {
            const bool spaced = space();
            if (take('>')) {
                ended = false;
                break;
            }
            if (take('/')) {
                ended = true;
                if (!take('>'))
                    return false;
                break;
            }
            std::string_view attribute;
            if (!spaced || !name(attribute))
                return false;
            if (std::find(m_attributeNames.begin(), m_attributeNames.end(), attribute)
                != m_attributeNames.end())
                return false;
            m_attributeNames.push_back(attribute);
            if (!equals() || m_at == m_end || (*m_at != '"' && *m_at != '\''))
                return false;
            const char quote = *m_at++;
            m_value.clear();
            if (!attributeValue(quote, element ? &m_value : nullptr))
                return false;
            if (element)
                element->attributes.emplace_back(widened(attribute), utf::fromUtf8(m_value));
        }
        if (!ended)
            m_open.push_back({ tagName, element ? m_elements.size() - 1 : notKept });
        return true;
    }

    // </name S?> at m_at, closing the element open last.
    bool endTag()
    {
        m_at += 2;
        std::string_view tagName;
        if (!name(tagName))
            return false;
        space();
        if (!take('>') || m_open.empty() || m_open.back().name != tagName)
            return false;
        m_open.pop_back();
        return true;
    }

    // `data` given to `kept`, its line breaks made LF, as XML reads them.
    static void appendData(std::u16string &kept, std::string_view data)
    {
        for (std::size_t cr = data.find('\r'); cr != std::string_view::npos; cr = data.find('\r')) {
            utf::appendFromUtf8(kept, data.substr(0, cr));
            kept += u'\n';
            data.remove_prefix(cr + 1 < data.size() && data[cr + 1] == '\n' ? cr + 2 : cr + 1);
        }
        utf::appendFromUtf8(kept, data);
    }

    // Character data up to the next '<', given to the element open last when it is kept.
    bool text()
    {
        const auto lt =
                static_cast<const char *>(std::memchr(m_at, '<', std::size_t(m_end - m_at)));
        const char *const to = lt ? lt : m_end;
        const std::string_view data(m_at, std::size_t(to - m_at));
        if (data.find("]]>") != std::string_view::npos)
            return false;
        const std::size_t element = m_open.back().element;
        if (element == notKept && data.find('&') == std::string_view::npos) {
            m_at = to;
            return true;
        }
        std::u16string *const kept = element == notKept ? nullptr : &m_elements[element].text;
        while (m_at != to) {
            const auto amp =
                    static_cast<const char *>(std::memchr(m_at, '&', std::size_t(to - m_at)));
            const char *const runEnd = amp ? amp : to;
            if (kept)
                appendData(*kept, std::string_view(m_at, std::size_t(runEnd - m_at)));
            m_at = runEnd;
            if (m_at == to)
                break;
            const char c = entity();
            if (c == 0)
                return false;
            if (kept)
                *kept += char16_t(c);
        }
        return true;
    }

    // <![CDATA[ ... ]]> at m_at, its text given as it stands to the element open last when it is
    // kept.
    bool cdata()
    {
        m_at += 9;
        const std::string_view rest(m_at, std::size_t(m_end - m_at));
        const std::size_t end = rest.find("]]>");
        if (end == std::string_view::npos)
            return false;
        if (const std::size_t element = m_open.back().element; element != notKept)
            appendData(m_elements[element].text, rest.substr(0, end));
        m_at += end + 3;
        return true;
    }

    // The root element and all inside it, from its start tag at m_at.
    bool content()
    {
        for (;;) {
            if (m_at == m_end || *m_at != '<')
                return false;
            if (startsWith("</")) {
                if (!endTag())
                    return false;
            } else if (startsWith("<!--")) {
                if (m_open.empty() || !comment())
                    return false;
            } else if (startsWith("<![CDATA[")) {
                if (m_open.empty() || !cdata())
                    return false;
            } else {
                bool ended = false;
                if (!startTag(ended))
                    return false;
            }
            if (m_open.empty())
                return true;
            if (!text())
                return false;
        }
    }

    std::string_view m_document;
    const char *m_at;
    const char *m_end;
    const char *m_counted; // lines are counted up to here
    std::size_t m_line = 1;
    const std::vector<std::u16string> &m_kept;
    std::vector<std::string> m_keptUtf8;
    std::vector<XmlElement> m_elements;
    std::vector<Open> m_open;
    std::vector<std::string_view> m_attributeNames; // those of the tag being read
    std::string m_value;
};

} // namespace

std::optional<std::vector<XmlElement>> readXmlElements(std::string_view bytes, std::string &reason,
                                                       const std::vector<std::u16string> &kept)
{
    if (auto plain = PlainReader(bytes, kept).read())
        return plain;
    return parseXmlElements(bytes, reason, kept);
}

} // namespace platform
