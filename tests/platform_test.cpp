// The platform seam as the portable code sees it: the same answers on every system.

#include "platform/platform.h"
#include "platform/utf.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

std::string everyByte()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

} // namespace

// Windows maps every byte of its single-byte pages; the values a page leaves undefined become
// the C1 controls of the same value, so every byte reads, and writes back as itself.
TEST(CodePages, SingleBytePagesRoundTripEveryByte)
{
    const std::string all = everyByte();
    for (const unsigned page : { 1252u, 1251u }) {
        const std::optional<std::u16string> text = platform::decodeCodePage(page, all);
        ASSERT_TRUE(text) << page;
        ASSERT_EQ(text->size(), all.size()) << page;
        std::size_t unencodable = 0;
        EXPECT_EQ(platform::encodeCodePage(page, *text, unencodable), all) << page;
    }
    EXPECT_EQ(platform::decodeCodePage(1252, "\x81\x8D\x8F\x90\x9D\x80"),
              u"\u0081\u008D\u008F\u0090\u009D€");
    EXPECT_EQ(platform::decodeCodePage(1251, "\x98\x88"), u"\u0098€");
}

TEST(CodePages, DoubleBytePagesTakeValidPairsOnly)
{
    EXPECT_EQ(platform::decodeCodePage(932, "\x82"), std::nullopt); // a lead byte cut off
    EXPECT_EQ(platform::decodeCodePage(932, "\x82\x20"), std::nullopt); // a pair that is none
    EXPECT_EQ(platform::decodeCodePage(950, "\xA1"), std::nullopt);
}

// What Windows reads and writes, byte for byte, the corners of each page included: 0x80
// alone, the user-defined cells (private use characters), and a character a page holds twice,
// of which Windows writes one code.
TEST(CodePages, DoubleBytePagesConvertAsWindowsDoes)
{
    const struct
    {
        unsigned page;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        { 932, "\x82\xA0\x83\x41", u"あア" },
        { 932, "\x80\xF0\x40", u"\u0080\uE000" },
        { 936, "\xAA\xA1\xA1\x40\xA2\xAB\xFE\xA0", u"\uE000\uE4C6\uE766\uE864" },
        { 949, "\x80\xC9\xA1\xFE\xFE", u"\u0080\uE000\uE0BB" },
        { 950, "\xFA\x40\x8E\x40\x81\x40\xF9\xF9", u"\uE000\uE311\uEEB8\u2550" },
        { 1255, "\xCA", u"\u05BA" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::decodeCodePage(c.page, c.bytes), c.text) << c.page;
        std::size_t unencodable = 0;
        EXPECT_EQ(platform::encodeCodePage(c.page, c.text, unencodable), c.bytes) << c.page;
    }
    // Read from either of its codes, U+2550 is written as Windows writes it.
    EXPECT_EQ(platform::decodeCodePage(950, "\xA2\xA4"), u"\u2550");
}

// A character the page lacks is named by its index, a pair by its first unit, and no
// look-alike stands in for it.
TEST(CodePages, NameTheFirstCharacterThePageLacks)
{
    const struct
    {
        unsigned page;
        std::u16string text;
        std::size_t index;
    } cases[] = {
        { 1252, u"abЖ", 2 },
        { 1251, u"Жü", 1 },
        { 932, u"あ\U0001F600", 1 },
        { 932, u"ab\u00E9", 2 }, // é: Shift-JIS has no look-alike for it
        { 65001, std::u16string{ u'a', char16_t(0xDC00) }, 1 },
    };
    for (const auto &c : cases) {
        std::size_t unencodable = 0;
        EXPECT_EQ(platform::encodeCodePage(c.page, c.text, unencodable), std::nullopt) << c.page;
        EXPECT_EQ(unencodable, c.index) << c.page;
    }
}

TEST(CodePages, KnowTheAnsiPagesOfWindows)
{
    for (const unsigned page : { 874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u,
                                 1255u, 1256u, 1257u, 1258u, 65001u })
        EXPECT_TRUE(platform::hasCodePage(page)) << page;
    EXPECT_FALSE(platform::hasCodePage(99999));
}

// The upper case the sorter's "BASE" test reads: every letter, not only ASCII, and one unit
// for one unit, so that the text keeps its length.
TEST(UpperCase, MapsEveryLetterAndKeepsTheLength)
{
    EXPECT_EQ(platform::upperCase(u"dataBase äöü ё"), u"DATABASE ÄÖÜ Ё");
    EXPECT_EQ(platform::upperCase(u"straße"), u"STRAßE"); // SS would change the length
    const std::u16string lone(1, char16_t(0xD800));
    EXPECT_EQ(platform::upperCase(lone + u"b"), lone + u"B"); // a lone surrogate stays
    // Outside the Basic Multilingual Plane a pair maps as the one character it is.
    EXPECT_EQ(platform::upperCase(u"\U00010428"), u"\U00010400");
}

// Elements come with their local names, attributes, direct text and the line their start tag
// is on, CR LF and a lone CR each one break; the document's own encoding is honoured, a
// document type declaration is refused, and a broken document names its line.
TEST(Xml, ReadsElementsWithTheirLines)
{
    std::string reason;
    const auto elements = platform::readXmlElements(
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\r"
            "  <x:Main xmlns:x=\"urn:x\">App.dpr</x:Main>\n"
            "  <DCCReference Include=\"Caf\xC3\xA9 &amp; "
            "Bar.pas\"><Form>F</Form></DCCReference>\r\n"
            "</Project>",
            reason);
    ASSERT_TRUE(elements) << reason;
    ASSERT_EQ(elements->size(), 4u);
    EXPECT_EQ((*elements)[1].name, u"Main");
    EXPECT_EQ((*elements)[1].text, u"App.dpr");
    EXPECT_EQ((*elements)[1].line, 3u);
    EXPECT_EQ((*elements)[2].name, u"DCCReference");
    EXPECT_EQ((*elements)[2].line, 4u);
    ASSERT_EQ((*elements)[2].attributes.size(), 1u);
    EXPECT_EQ((*elements)[2].attributes[0].first, u"Include");
    EXPECT_EQ((*elements)[2].attributes[0].second, u"Caf\u00E9 & Bar.pas");

    // A document in a Windows code page reads in it; Wine's XmlLite knows no code page by name
    // and refuses such a document, which is all it may do instead.
    const auto ansi = platform::readXmlElements(
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a b=\"\xE9\x80\"/>", reason);
    if (ansi)
        EXPECT_EQ(ansi->front().attributes.at(0).second, u"\u00E9\u20AC");
    else
        EXPECT_TRUE(reason.starts_with("line 1: ")) << reason;

    const std::pair<const char *, const char *> broken[] = {
        { "<?xml version=\"1.0\"?>\r\n<!DOCTYPE a [<!ENTITY e \"x\">]>\r\n<a>&e;</a>", "line 2: " },
        { "<a>\r\n<b>\r\n</a>", "line 3: " },
    };
    for (const auto &[document, line] : broken) {
        EXPECT_FALSE(platform::readXmlElements(document, reason)) << document;
        EXPECT_TRUE(reason.starts_with(line)) << document << ": " << reason;
    }
}

// White space before the root means nothing: a document that opens with it, as some IDEs'
// templates do, is read whole by the parser, its lines counted from the top. A document the
// reader leaves without a whole root element is refused, whether it says why or not: a
// template's placeholder lines, a declaration that does not come first, no element at all.
TEST(Xml, ReadsWhatOpensWithWhiteSpaceAndRefusesWhatIsCutShort)
{
    std::string reason;
    const auto elements = platform::parseXmlElements(
            "\r\n\t<Project>\r\n\t\t<Unit Include=\"A.pas\"/>\n\t</Project>\n", reason);
    ASSERT_TRUE(elements) << reason;
    ASSERT_EQ(elements->size(), 2u);
    EXPECT_EQ((*elements)[0].line, 2u);
    EXPECT_EQ((*elements)[1].line, 3u);
    // A processing instruction whose name starts with "xml" is no declaration.
    const auto styled =
            platform::parseXmlElements("\r\n<?xml-stylesheet href=\"a\"?>\r\n<a/>", reason);
    ASSERT_TRUE(styled) << reason;
    ASSERT_EQ(styled->size(), 1u);
    EXPECT_EQ(styled->front().line, 3u);

    const std::pair<const char *, const char *> refused[] = {
        { "\t<Project>\n\t\t<ItemGroup>\n<%%% START REQUIRES %%%>\n"
          "\t\t\t<DCCReference Include=\"%NAME%.dcp\"/>\n<%%% END REQUIRES %%%>\n"
          "\t\t</ItemGroup>\n\t</Project>\n",
          "line 3: " },
        { "\r\n <?xml version=\"1.0\"?><a/>", "line " },
        { "", "line " },
        { " \t\r\n", "line " },
    };
    for (const auto &[document, line] : refused) {
        EXPECT_FALSE(platform::parseXmlElements(document, reason)) << document;
        EXPECT_TRUE(reason.starts_with(line)) << document << ": " << reason;
        EXPECT_FALSE(platform::readXmlElements(document, reason)) << document;
        EXPECT_TRUE(reason.starts_with(line)) << document << ": " << reason;
    }
}

// The lines of the elements kept are counted as XML counts them whatever the breaks, a CR before
// a CR LF included, in UTF-8 and in UTF-16 alike.
TEST(Xml, CountsTheLinesOfEveryKindOfBreakInEveryEncoding)
{
    const std::pair<std::u16string, std::size_t> breaks[] = {
        { u"\n", 5 }, { u"\r", 5 }, { u"\r\n", 5 }, { u"\r\r\n\n", 13 }, { u"\n\r", 9 },
    };
    for (const auto &[brk, expected] : breaks) {
        std::u16string text;
        for (const std::u16string_view part : { u"<?xml version=\"1.0\"?>", u"<Project>", u"<!-- a",
                                                u"b -->", u"<Unit", u" Include=\"A.pas\"/>" }) {
            text += part;
            text += brk;
        }
        text += u"</Project>";
        std::string utf16 = "\xFF\xFE"; // little-endian, as its byte-order mark says
        for (const char16_t c : text) {
            utf16 += char(c & 0xFF);
            utf16 += char(c >> 8);
        }
        for (const std::string &document : { utf::toUtf8(text), utf16 }) {
            std::string reason;
            const auto elements = platform::readXmlElements(document, reason, { u"Unit" });
            ASSERT_TRUE(elements) << reason;
            ASSERT_EQ(elements->size(), 1u);
            EXPECT_EQ(elements->front().line, expected) << utf::toUtf8(text);
        }
    }
}

// Only the elements asked for are kept, with their own text and not that of the elements left
// inside them, and their lines stay right in a document larger than the parts the reader takes.
TEST(Xml, KeepsTheElementsAskedFor)
{
    std::string document = "<Project>\r\n<Deployment>\r\n";
    std::size_t lines = 2;
    while (document.size() < 3 * 1024 * 1024) {
        document += "<DeployFile Name=\"Win32\\Debug\\Resource.bmp\"><Remote>x</Remote>"
                    "</DeployFile>\r\n";
        ++lines;
    }
    document += "</Deployment>\r\n<Unit Include=\"A.pas\">a<Form>F</Form>b</Unit>\r\n</Project>";
    std::string reason;
    const auto elements = platform::readXmlElements(document, reason, { u"Unit", u"Other" });
    ASSERT_TRUE(elements) << reason;
    ASSERT_EQ(elements->size(), 1u);
    EXPECT_EQ(elements->front().name, u"Unit");
    EXPECT_EQ(elements->front().text, u"ab");
    EXPECT_EQ(elements->front().line, lines + 2);
    ASSERT_EQ(elements->front().attributes.size(), 1u);
    EXPECT_EQ(elements->front().attributes[0].second, u"A.pas");
}

namespace {

// What a reading gave, in one string, so that two readings compare at once and a difference
// shows: the elements with their lines, attributes and text, or the reason.
std::string readingOf(const std::optional<std::vector<platform::XmlElement>> &elements,
                      const std::string &reason)
{
    if (!elements)
        return "failed: " + reason;
    std::string shown;
    for (const platform::XmlElement &element : *elements) {
        shown += std::to_string(element.line) + " <" + utf::toUtf8(element.name);
        for (const auto &[name, value] : element.attributes)
            shown += " " + utf::toUtf8(name) + "=[" + utf::toUtf8(value) + "]";
        shown += ">[" + utf::toUtf8(element.text) + "]\n";
    }
    return shown;
}

} // namespace

// Plain documents are read without the parser: the two readings agree on every document, the
// IDE's own and every one a few bytes away from it, well-formed or not.
TEST(Xml, ReadsPlainDocumentsAsTheParserDoes)
{
    const std::string dproj =
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\r\n"
            "  <!-- the IDE's -->\r\n"
            "  <PropertyGroup Condition=\"'$(Base)'!=''\"><MainSource>App.dpr</MainSource>"
            "</PropertyGroup>\r\n"
            "  <ItemGroup>\r\n"
            "    <DCCReference Include=\"Forms\\Main.pas\">\r\n"
            "      <Form>MainForm</Form>\r\n"
            "    </DCCReference>\r\n"
            "    <DCCReference Include='a &amp; b &lt;&gt;&quot;&apos;.pas' Other = \"x\"/>\r"
            "    <DCCReference Include=\"Unit1.pas\"/><MainSource>\r\nApp\r\r.dpr "
            "&amp;</MainSource>\n"
            "    <DCCReference Include=\"M\xC3\xBCller\xE2\x82\xAC\xF0\x9D\x84\x9E.pas\"/>\r\n"
            "    <PostBuildEvent><![CDATA[copy \"a\" <b>\r\n]]></PostBuildEvent>\r\n"
            "    <MainSource>a<![CDATA[<&\r\r\n]]>\xC3\xA9</MainSource>\r\n"
            "  </ItemGroup>\r\n"
            "</Project>\r\n<!-- after -->\r\n";
    const std::vector<std::u16string> kept = { u"DCCReference", u"MainSource" };
    const auto bothRead = [&](const std::string &document,
                              const std::vector<std::u16string> &names) {
        std::string reason;
        std::string parsedReason;
        const auto read = platform::readXmlElements(document, reason, names);
        const auto parsed = platform::parseXmlElements(document, parsedReason, names);
        return std::make_pair(readingOf(read, reason), readingOf(parsed, parsedReason));
    };
    for (const std::string &document :
         { dproj, dproj.substr(3), std::string("<a/>"), std::string("<a></a>"),
           std::string("<?xml version='1.0'?><a b='1'/>"),
           std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<a/>") }) {
        for (const auto &names : { kept, std::vector<std::u16string>{} }) {
            const auto [read, parsed] = bothRead(document, names);
            EXPECT_EQ(read, parsed) << document;
            EXPECT_FALSE(read.starts_with("failed")) << document << read;
        }
    }
    // What a plain document may not hold, and what is not plain though well-formed.
    for (const char *document : { "",
                                  " ",
                                  "x<a/>",
                                  "<a/>x",
                                  "<a/><b/>",
                                  "<a>",
                                  "</a>",
                                  "<a></b>",
                                  "<a></a >",
                                  "<a >t\r</a >",
                                  "<1a/>",
                                  "<a/ >",
                                  "<a b/>",
                                  "<a b=c/>",
                                  "<a b=\"<\"/>",
                                  "<a b=\"1\" b=\"2\"/>",
                                  "<a b=\"1\"c=\"2\"/>",
                                  "<a b = '1' c='2' />",
                                  "<a b=\"x\ty\"/>",
                                  "<a b=\"x\r\ny\"/>",
                                  "<a b=\"&#x41;\"/>",
                                  "<a>&#65;</a>",
                                  "<a>&foo;</a>",
                                  "<a>&amp</a>",
                                  "<a>]]></a>",
                                  "<a>]]&gt;</a>",
                                  "<a><!-- x -- y --></a>",
                                  "<a><!-- x ---></a>",
                                  "<a><!----></a>",
                                  "<!-- c --><a/>",
                                  "<!DOCTYPE a><a/>",
                                  "<a><?pi x?></a>",
                                  "<a/><?pi x?>",
                                  "<a><![CDATA[x]]></a>",
                                  "<a>\x01</a>",
                                  "<a>\x7F</a>",
                                  "<a>\xC3\xA9</a>",
                                  "<a:b xmlns:a=\"u\"/>",
                                  "<a.b-c_d/>",
                                  "<a b=\"\xC3\xA9\xE2\x82\xAC\"/>",
                                  "<\xC3\xA9/>",
                                  "<a\xC3\xA9/>",
                                  "<a>\xC2\x85</a>",
                                  "<a>\xC0\x80</a>",
                                  "<a>\xE0\x80\x80</a>",
                                  "<a>\xED\xA0\x80</a>",
                                  "<a>\xEF\xBF\xBE</a>",
                                  "<a>\xEF\xBF\xBF</a>",
                                  "<a>\xEF\xBF\xBD</a>",
                                  "<a>\xF4\x90\x80\x80</a>",
                                  "<a>\xF0\x8F\xBF\xBF</a>",
                                  "<a>\xC3</a>",
                                  "<a>\xE2\x82</a>",
                                  "<a>\x80</a>",
                                  "<a>\xFF</a>",
                                  "<a><![CDATA[x]]>y</a>",
                                  "<a><![CDATA[]]></a>",
                                  "<a><![CDATA[x]></a>",
                                  "<![CDATA[x]]><a/>",
                                  "<a/><![CDATA[x]]>",
                                  "<a><![CDATA[a]]]]></a>",
                                  "<a><![cdata[x]]></a>",
                                  "<?xml version=\"1.0\" standalone=\"yes\"?><a/>",
                                  "<?xml version=\"1.1\"?><a/>",
                                  "<?xml version=\"1.0\" encoding=\"latin1\"?><a/>",
                                  "<?xml version=\"1.0\"encoding=\"utf-8\"?><a/>",
                                  " <?xml version=\"1.0\"?><a/>",
                                  "<?xml version=\"1.0\" encoding='utf-8\"?><a/>",
                                  "<?xml-stylesheet x?><a/>" }) {
        for (const auto &names :
             { std::vector<std::u16string>{ u"a" }, std::vector<std::u16string>{} }) {
            const auto [read, parsed] = bothRead(document, names);
            EXPECT_EQ(read, parsed) << document;
        }
    }
    // Every document a byte or two from the IDE's: changed to one of the characters XML reads
    // apart, left out, or doubled.
    constexpr std::string_view telling = "<>&;#\"'=/!?-[]:x\r\n\t \x7F\xC3\x80\xBF\xEF\xED";
    std::uint32_t random = 2026;
    const auto next = [&](std::uint32_t below) {
        random = random * 1664525U + 1013904223U;
        return (random >> 8) % below;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string document = dproj;
        for (int change = 0; change < 1 + round % 2; ++change) {
            const std::size_t at = next(std::uint32_t(document.size()));
            switch (next(3)) {
            case 0:
                document[at] = telling[next(std::uint32_t(telling.size()))];
                break;
            case 1:
                document.erase(at, 1);
                break;
            default:
                document.insert(at, 1, document[at]);
                break;
            }
        }
        const auto [read, parsed] =
                bothRead(document, round % 5 == 0 ? std::vector<std::u16string>{} : kept);
        ASSERT_EQ(read, parsed) << document;
    }
}

// A name is taken as UTF-8 on every system: on Windows a name the ANSI code page cannot hold
// must still be found.
TEST(Disk, TellsTheSizeAndTheReadOnlyStateOfAFileByItsUtf8Name)
{
    const TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name =
            dir.filePath("\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82 \xe2\x82\xac.dpr");
    std::ofstream(toPath(name), std::ios::binary) << "program P;";
    EXPECT_EQ(platform::fileSize(name), std::optional<std::uint64_t>(10));
    EXPECT_FALSE(platform::isReadOnly(name));
    std::filesystem::permissions(
            toPath(name), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_TRUE(platform::isReadOnly(name));
    std::filesystem::permissions(toPath(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add); // so that it can go
    EXPECT_EQ(platform::fileSize(dir.path()), std::nullopt); // a folder has no size of its own
    EXPECT_EQ(platform::fileSize(dir.filePath("missing.dpr")), std::nullopt);
    EXPECT_FALSE(platform::isReadOnly(dir.filePath("missing.dpr")));
}
