/*
 * Checks how project files travel between bytes and editor text, first in memory and then on disk.
 * The in-memory tests go through decodedAs, which loads bytes under a capacity, and encoded, which
 * saves text with CR LF, so a load followed by a save can be compared byte for byte with a
 * fixture. Refusals are checked by their exact message through errorOf, or by kind and line on the
 * caught Error. The disk tests run in a folder of their own per test, and several also list that
 * folder to show that a save leaves no stray file behind.
 */
#include "common/error.h"
#include "platform/utf.h"
#include "projectfile/projectfile.h"
#include "tests/platformtexts.h"
#include "tests/projectfiledisk.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>

namespace {

// The text the load pipeline gives `bytes` in `encoding`, its mark put in front where they lack
// it.
std::u16string decodedAs(std::string_view bytes, TextEncoding encoding,
                         const std::string &codePage = {}, std::ptrdiff_t capacity = MemoCapacity)
{
    // Bytes that already begin with the mark get no second one, so a case may spell out its mark
    // or leave it to this helper.
    const std::string_view mark = byteOrderMark(encoding);
    const std::string marked =
            (bytes.starts_with(mark) ? "" : std::string(mark)) + std::string(bytes);
    // loadProjectText is not told the encoding, so this check ties the caller's choice to what the
    // bytes announce. It is an EXPECT because ASSERT needs a function returning void; the load
    // goes on after a mismatch, and its errors pass through to the caller's errorOf.
    EXPECT_EQ(detectEncoding(marked), encoding) << "the bytes announce another encoding";
    return loadProjectText(marked, codePage, capacity).text;
}

std::string fixture(const char *name)
{
    const std::string bytes = fileBytes(dataPath("projectfile/") + name);
    // fileBytes reports a failed read with this text instead of throwing. Recording it here names
    // the missing fixture, where the caller would only show a puzzling difference of bytes.
    if (bytes == "(unreadable)")
        ADD_FAILURE() << "missing fixture " << name;
    return bytes;
}

// The text every fixture holds, as the editor holds it.
const std::u16string fixtureText = u"program Warehouse;\r\n"
                                   "{ Учёт заказов склада }\r\n"
                                   "uses\r\n"
                                   "  Forms,\r\n"
                                   "  Orders in 'Source\\Orders.pas' {OrdersFM},\r\n"
                                   "  Customers in 'Source\\Customers.pas' {Клиенты},\r\n"
                                   "  Settings in 'Source\\Base\\Settings.pas';\r\n"
                                   "\r\n"
                                   "{$R *.res}\r\n"
                                   "\r\n"
                                   "begin\r\n"
                                   "  Application.Run;\r\n"
                                   "end.\r\n";

// The single message expected for undecodable bytes of every kind, whether the encoding is a UTF
// or a code page.
const std::string noMapping =
        "No mapping for the Unicode character exists in the target multi-byte code page";

// `text` saved as the window saves its editor's text: its lines joined with CR LF.
std::string encoded(std::u16string_view text, TextEncoding encoding,
                    const std::string &codePage = {})
{
    // ProjectText splits at CR, LF and CR LF alike, so a lone break in `text` also comes out as CR
    // LF, whatever the caller wrote.
    return encodeProjectText(ProjectText(std::u16string(text)), linebreaks::Style::CrLf, encoding,
                             codePage);
}

// Makes bytes readable in failure messages, where raw ones could be control characters or broken
// UTF-8: "\r\n" becomes "0d0a".
std::string hex(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        constexpr char digits[] = "0123456789abcdef";
        // Where char is signed, a byte such as 0xFF is negative, and shifting it without the cast
        // would index before the start of the table.
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

} // namespace

// ---- Encodings -------------------------------------------------------------------------------

struct RoundTrip
{
    const char *file;
    TextEncoding encoding;
    // Whether the file ends with a line break; if not, the text expected is fixtureText without
    // its last CR LF.
    bool finalBreak;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTrip. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const RoundTrip &c, std::ostream *out)
{
    *out << c.file;
}

class ProjectFileRoundTrip : public testing::TestWithParam<RoundTrip>
{ };

TEST_P(ProjectFileRoundTrip, DecodesToTheTextAndEncodesBackByteForByte)
{
    const RoundTrip c = GetParam();
    const std::string bytes = fixture(c.file);
    // Stops the case here, since a fixture read in the wrong encoding would only add long,
    // misleading differences below.
    ASSERT_EQ(detectEncoding(bytes), c.encoding);
    const std::u16string text = decodedAs(bytes, c.encoding, "windows-1251");
    // The 2 is the CR and the LF of the final break, two UTF-16 units.
    EXPECT_EQ(text, c.finalBreak ? fixtureText : fixtureText.substr(0, fixtureText.size() - 2));
    EXPECT_EQ(encoded(text, c.encoding, "windows-1251"), bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProjectFileRoundTrip,
                         testing::Values(RoundTrip{ "utf8.dpr", TextEncoding::Utf8, true },
                                         RoundTrip{ "utf16le.dpr", TextEncoding::Utf16LE, true },
                                         RoundTrip{ "utf16be.dpr", TextEncoding::Utf16BE, false },
                                         RoundTrip{ "ansi1251.dpr", TextEncoding::Ansi, true }),
                         [](const testing::TestParamInfo<RoundTrip> &p) {
                             // GoogleTest allows only letters, digits and underscores in a case
                             // name, so the extension is cut off: "utf16le.dpr" gives "utf16le".
                             // The part before the first dot must therefore be unique and free of
                             // hyphens.
                             const std::string file = p.param.file;
                             return file.substr(0, file.find('.'));
                         });

TEST(ProjectFile, LfAndLoneCrFilesComeBackWithCrLf)
{
    // The result is compared with the CR LF fixture and not with the file that was read: the
    // original breaks are deliberately not restored by this path.
    EXPECT_EQ(encoded(decodedAs(fixture("utf8-lf.dpr"), TextEncoding::Utf8), TextEncoding::Utf8),
              fixture("utf8.dpr"));
    EXPECT_EQ(encoded(decodedAs(fixture("ansi1251-mixed.dpr"), TextEncoding::Ansi, "windows-1251"),
                      TextEncoding::Ansi, "windows-1251"),
              fixture("ansi1251.dpr"));
}

TEST(ProjectFile, MakesEveryLoneBreakCrLf)
{
    // Breaks are matched from the left, with CR LF taken as a pair first: "\r\r\n\n" is CR, CR LF,
    // LF, hence three breaks.
    const struct
    {
        const char *bytes;
        std::u16string text;
    } cases[] = {
        { "a\nb", u"a\r\nb" },           { "a\rb", u"a\r\nb" },     { "a\r\nb", u"a\r\nb" },
        { "\n\r", u"\r\n\r\n" }, // LF then CR are two breaks, not one reversed
        { "\r\r\n\n", u"\r\n\r\n\r\n" }, { "end.\r", u"end.\r\n" }, { "", u"" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodedAs(c.bytes, TextEncoding::Ansi, "windows-1252"), c.text) << hex(c.bytes);
}

TEST(ProjectFile, FindsTheEncodingFromTheMarkAlone)
{
    EXPECT_EQ(detectEncoding(""), TextEncoding::Ansi);
    // Two of the three bytes of the UTF-8 mark are no mark, so the file counts as ANSI.
    EXPECT_EQ(detectEncoding("\xEF\xBB"), TextEncoding::Ansi);
    EXPECT_EQ(detectEncoding("\xEF\xBB\xBF"), TextEncoding::Utf8);
    // These four bytes are also the UTF-32 little-endian mark; they are expected to read as UTF-16
    // with a zero character after the mark. The length is given because the literal holds zero
    // bytes.
    EXPECT_EQ(detectEncoding(std::string("\xFF\xFE\0\0", 4)), TextEncoding::Utf16LE);
    EXPECT_EQ(detectEncoding("\xFE\xFF"), TextEncoding::Utf16BE);
}

TEST(ProjectFile, KeepsASecondMarkAsPartOfTheText)
{
    // decodedAs adds nothing here, as the bytes already start with a mark. Loading takes off the
    // first one only, the second stays as U+FEFF, and saving puts one in front again, which
    // restores both.
    const std::string bytes("\xEF\xBB\xBF\xEF\xBB\xBFx");
    const std::u16string text = decodedAs(bytes, TextEncoding::Utf8);
    EXPECT_EQ(text, u"\uFEFFx");
    EXPECT_EQ(encoded(text, TextEncoding::Utf8), bytes);
}

TEST(ProjectFile, RefusesBytesThatAreNotText)
{
    // The literals are split because a hex escape takes in every hex digit that follows: "\xFFb"
    // would be one oversized escape, not 0xFF and the letter b.
    const struct
    {
        std::string bytes;
        TextEncoding encoding;
        std::string codePage = {};
    } cases[] = {
        { "\xEF\xBB\xBF"
          "a\xFF"
          "b",
          TextEncoding::Utf8 },
        { "\xEF\xBB\xBF"
          "a\xE2\x82",
          TextEncoding::Utf8 }, // cut off at the end
        { "\xEF\xBB\xBF"
          "\xC0\xAF",
          TextEncoding::Utf8 }, // overlong
        { "\xEF\xBB\xBF"
          "\xED\xA0\x80",
          TextEncoding::Utf8 }, // an encoded surrogate
        { "\xEF\xBB\xBF"
          "\x80",
          TextEncoding::Utf8 }, // a continuation byte alone
        { std::string("\xFF\xFE"
                      "a\0b",
                      5),
          TextEncoding::Utf16LE }, // half a character
        // Bytes the code page leaves undefined would be written back as other bytes.
        { "\x82\xA0 \xF2 ", TextEncoding::Ansi, "Shift_JIS" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf([&] { decodedAs(c.bytes, c.encoding, c.codePage); }), noMapping)
                << hex(c.bytes);
}

TEST(ProjectFile, KeepsLoneSurrogatesOfUtf16FilesByteForByte)
{
    // Little-endian 00 D8 is U+D800, a high surrogate, and the "a" after it is no low one to
    // complete it. UTF-16 can carry such a unit unchanged, while saving it as UTF-8 is refused in
    // a later test.
    const std::string bytes("\xFF\xFE\x00\xD8"
                            "a\0",
                            6);
    EXPECT_EQ(encoded(decodedAs(bytes, TextEncoding::Utf16LE), TextEncoding::Utf16LE), bytes);
}

TEST(ProjectFile, RefusesTextBeyondTheCapacity)
{
    // The limit counts UTF-16 units after the breaks are converted: 32 LFs become 64 units and
    // just fit, and one more "x" makes 65.
    constexpr std::ptrdiff_t capacity = 64;
    // Line breaks count as the CR LF they become.
    const std::string fits(capacity / 2, '\n');
    const auto decode = [&](const std::string &bytes, TextEncoding encoding) {
        return decodedAs(bytes, encoding, "windows-1252", capacity);
    };
    EXPECT_EQ(std::ptrdiff_t(decode(fits, TextEncoding::Ansi).size()), capacity);
    EXPECT_EQ(errorOf([&] { decode(fits + 'x', TextEncoding::Ansi); }),
              "Text exceeds memo capacity");
    // No UTF-16 unit takes more than three bytes in UTF-8, so 195 bytes of valid text are at least
    // 65 units whatever they hold.
    EXPECT_EQ(errorOf([&] { decode(std::string(3 * capacity + 3, 'x'), TextEncoding::Utf8); }),
              "Text exceeds memo capacity");
}

TEST(ProjectFile, TheEditorsCapacityIsTheDefault)
{
    // Calls loadProjectText directly, because decodedAs always passes a capacity and would not
    // exercise the default. The exact fit relies on MemoCapacity being even; halving an odd one
    // would come out a unit short.
    const std::string fits(MemoCapacity / 2, '\n');
    EXPECT_EQ(std::ptrdiff_t(loadProjectText(fits, "windows-1252").text.size()), MemoCapacity);
    EXPECT_EQ(errorOf([&] { loadProjectText(fits + 'x', "windows-1252"); }),
              "Text exceeds memo capacity");
}

// A text too large is refused for its size, whatever else is wrong with it, and of one that
// fits the bad bytes are found on their line.
TEST(ProjectFile, JudgesTheSizeBeforeTheBytes)
{
    constexpr std::ptrdiff_t capacity = 64;
    const std::string tooLong(capacity, 'x');
    const struct
    {
        std::string bytes;
        const char *codePage;
        ErrorKind kind;
        std::ptrdiff_t line;
    } cases[] = {
        { "\xEF\xBB\xBF" + tooLong + "\r\nx\xFF", "", ErrorKind::TooLarge, 0 },
        { "\xEF\xBB\xBF\xFF" + tooLong, "", ErrorKind::TooLarge, 0 },
        { tooLong + "\n\xAA", "windows-1253", ErrorKind::TooLarge, 0 }, // 0xAA: none in 1253
        { std::string(capacity / 2, 'x') + "\n\n\xAA", "windows-1253", ErrorKind::NoMapping, 3 },
        { std::string("\xFF\xFE") + tooLong + tooLong + "xyz", "", ErrorKind::TooLarge, 0 },
    };
    for (const auto &c : cases) {
        // The error itself is kept, since the kind and the line are compared here and not just the
        // message.
        std::optional<Error> error;
        try {
            loadProjectText(c.bytes, c.codePage, capacity);
        } catch (const Error &e) {
            error = e;
        }
        // Ends the test before the empty optional would be dereferenced below.
        ASSERT_TRUE(error.has_value()) << c.bytes.size();
        EXPECT_EQ(error->kind(), c.kind) << error->message();
        EXPECT_EQ(error->line(), c.line) << error->message();
    }
}

TEST(ProjectFile, NamesTheCharacterAndLineThatTheEncodingCannotHold)
{
    const struct
    {
        std::u16string text;
        TextEncoding encoding;
        const char *codePage;
        std::string message;
    } cases[] = {
        { u"a\r\n{ Ж }", TextEncoding::Ansi, "windows-1252",
          "The character U+0416 on line 2 cannot be written in code page windows-1252" },
        { u"ü", TextEncoding::Ansi, "windows-1251",
          "The character U+00FC on line 1 cannot be written in code page windows-1251" },
        { u"x\r\n\r\n\U0001F600", TextEncoding::Ansi, "Shift_JIS",
          "The character U+1F600 on line 3 cannot be written in code page Shift_JIS" },
        { u"a\nb\r\uFFFD", TextEncoding::Ansi, "windows-1251",
          "The character U+FFFD on line 3 cannot be written in code page windows-1251" },
        { std::u16string{ u'o', u'k', u'\r', u'\n', char16_t(0xD800) }, TextEncoding::Utf8, "",
          "The character U+D800 on line 2 cannot be written in UTF-8" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf([&] { encoded(c.text, c.encoding, c.codePage); }), c.message);
}

TEST(ProjectFile, RefusesAnUnknownCodePage)
{
    EXPECT_FALSE(isKnownCodePage("windows-99999"));
    EXPECT_FALSE(isKnownCodePage("koi8-r")); // a code page, but none Windows uses as ANSI
    // Plain ASCII is refused as well: an unknown page is an error even when the text has no byte
    // above 0x7F.
    EXPECT_EQ(errorOf([] { decodedAs("x", TextEncoding::Ansi, "windows-99999"); }),
              "Unknown code page \"windows-99999\"");
    // The names other programs give the same pages are taken in any letter case.
    for (const char *name : { "WINDOWS-1251", "cp1251", "1251", "shift_jis", "gbk", "BIG5" })
        EXPECT_TRUE(isKnownCodePage(name)) << name;
}

TEST(ProjectFile, PicksTheCodePageWindowsUsesForTheLocale)
{
    // The script outranks the region: "sr_RS" is Cyrillic but "sr_Latn_RS" and "sr_RS@latin" are
    // not, and "zh-Hans-HK" gives GBK where "zh_HK" gives Big5. Both separators are taken, and an
    // encoding suffix such as ".eucJP" does not change the page.
    const struct
    {
        const char *locale;
        const char *codePage;
    } cases[] = {
        { "ru_RU", "windows-1251" },
        { "uk_UA.UTF-8", "windows-1251" },
        { "sr_RS", "windows-1251" },
        { "sr_Latn_RS", "windows-1250" },
        { "sr_RS@latin", "windows-1250" },
        { "kk_KZ", "windows-1251" },
        { "pl_PL", "windows-1250" },
        { "ro-RO", "windows-1250" },
        { "el_GR", "windows-1253" },
        { "tr_TR", "windows-1254" },
        { "he_IL", "windows-1255" },
        { "fa_IR", "windows-1256" },
        { "lt_LT", "windows-1257" },
        { "vi_VN", "windows-1258" },
        { "th_TH", "windows-874" },
        { "ja_JP.eucJP", "Shift_JIS" },
        { "zh_CN", "GBK" },
        { "zh_TW", "Big5" },
        { "zh_HK", "Big5" },
        { "zh-Hant", "Big5" },
        { "zh-Hans-HK", "GBK" },
        { "ko_KR", "windows-949" },
        { "de_DE", "windows-1252" },
        { "C", "windows-1252" },
        { "", "windows-1252" },
    };
    for (const auto &c : cases) {
        const std::string page = ansiCodePageForLocale(c.locale);
        EXPECT_EQ(page, c.codePage) << c.locale;
        // A page chosen for a locale must also be one that loading and saving accept, or ANSI
        // files would fail under that locale.
        EXPECT_TRUE(isKnownCodePage(page)) << "the platform lacks " << c.codePage;
    }
}

// Every byte of a single-byte page reads, the few the page leaves undefined as the C1
// controls Windows makes of them, and goes back to the same byte: a file that opens on Windows
// opens everywhere and is saved unchanged.
TEST(ProjectFile, SingleBytePagesReadEveryByteAndWriteItBack)
{
    std::string all; // every byte but the line breaks, which a load makes CR LF
    // The counter is an int because a byte-sized one would wrap to 0 after 255 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            all += char(b);
    }
    for (const char *page : { "windows-1252", "windows-1251" }) {
        const std::u16string text = decodedAs(all, TextEncoding::Ansi, page);
        EXPECT_EQ(encoded(text, TextEncoding::Ansi, page), all) << page;
    }
    const std::u16string undefined1252 =
            decodedAs("\x81\x8D\x8F\x90\x9D", TextEncoding::Ansi, "windows-1252");
    EXPECT_EQ(undefined1252, u"\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(decodedAs("\x98\xC0", TextEncoding::Ansi, "windows-1251"), u"\u0098А");
    // A C1 control the page defines as a letter is no C1 control there.
    EXPECT_EQ(decodedAs("\x80", TextEncoding::Ansi, "windows-1252"), u"€");
    // Byte 0x80 is the euro sign in this page, so writing U+0080 as 0x80 would read back as
    // another character; it has to be refused.
    EXPECT_NE(errorOf([] { encoded(u"\u0080", TextEncoding::Ansi, "windows-1252"); }),
              "(no error)");
}

TEST(ProjectFile, DoubleBytePagesReadPairsAndRefuseBrokenOnes)
{
    // Three two-byte characters, 93 FA, 96 7B and 8C EA, followed by single bytes, so both widths
    // are met in one text.
    const std::string japanese = "\x93\xFA\x96\x7B\x8C\xEA A\\"; // 日本語 A backslash
    const std::u16string text = decodedAs(japanese, TextEncoding::Ansi, "Shift_JIS");
    EXPECT_EQ(text, u"日本語 A\\");
    EXPECT_EQ(encoded(text, TextEncoding::Ansi, "Shift_JIS"), japanese);
    // 0x20 cannot be the second byte of a pair, so "\x93\x20" is as broken as a lead byte at the
    // end of the text.
    for (const std::string broken : { "\x93", "\x93\x20", "A\x81" }) // a lead byte alone or cut
        EXPECT_EQ(errorOf([&] { decodedAs(broken, TextEncoding::Ansi, "Shift_JIS"); }), noMapping)
                << hex(broken);
    // The second line would fit the page, as it has both Ж and €; the error names the first
    // character that does not.
    EXPECT_EQ(errorOf([] { encoded(u"日本\r\nЖ€", TextEncoding::Ansi, "windows-1251"); }),
              "The character U+65E5 on line 1 cannot be written in code page windows-1251");
}

// ---- The disk --------------------------------------------------------------------------------

TEST_F(ProjectFileDisk, CannotOpenNamesTheFullPathAndTheReason)
{
    const std::string missing = path("missing.dpr");
    EXPECT_EQ(errorOf([&] { readProjectFile(missing); }),
              "Cannot open file \"" + nativeFullPath(missing) + "\". " + platformtexts::noSuchFile);
    // An empty name stays empty in the message instead of being expanded to the current folder.
    EXPECT_EQ(errorOf([] { readProjectFile(std::string()); }),
              "Cannot open file \"\". " + platformtexts::noEmptyName);
    // POSIX lets a directory be opened for reading and reports EISDIR only on the read, yet the
    // message expected is still the one for opening.
    EXPECT_EQ(errorOf([&] { readProjectFile(dir.path()); }),
              "Cannot open file \"" + nativeFullPath(dir.path()) + "\". "
                      + platformtexts::isDirectory);
    // A relative name is shown expanded.
    EXPECT_EQ(errorOf([] { readProjectFile("no-such-dir/x.dpr"); }),
              "Cannot open file \"" + nativeFullPath("no-such-dir/x.dpr") + "\". "
                      + platformtexts::noSuchPath);
}

TEST_F(ProjectFileDisk, LoadsTheTextWithItsEncodingAndBreaks)
{
    ASSERT_TRUE(writeBytes(path("bad.dpr"),
                           "\xEF\xBB\xBF"
                           "a\xFF"));
    EXPECT_EQ(errorOf([&] { loadProjectFile(path("bad.dpr")); }), noMapping);
    EXPECT_NE(errorOf([&] { loadProjectFile(path("missing.dpr")); }), "(no error)");

    ASSERT_TRUE(writeBytes(path("le.dpr"), fixture("utf16le.dpr")));
    // The encoding and the break style come back with the text because saveProjectFile takes both,
    // so a caller can save the file as it was found.
    const LoadedText loaded = loadProjectFile(path("le.dpr"));
    EXPECT_EQ(loaded.text, fixtureText);
    EXPECT_EQ(loaded.encoding, TextEncoding::Utf16LE);
    EXPECT_EQ(loaded.breaks, linebreaks::Style::CrLf);
}

TEST_F(ProjectFileDisk, SavesWithTheMarkAndTheLinesJoinedWithTheBreaksAsked)
{
    using linebreaks::Style;
    const std::string name = path("out.dpr");
    saveProjectFile(name, ProjectText(u"a\r\nb"), Style::CrLf, TextEncoding::Utf16BE);
    // Two bytes of mark and four units of two bytes make 10; the length is spelled out because the
    // zero bytes would otherwise end the literal.
    EXPECT_EQ(fileBytes(name), std::string("\xFE\xFF\0a\0\r\0\n\0b", 10));
    // shorter: nothing of the old stays
    saveProjectFile(name, ProjectText(u"x\r\n"), Style::CrLf, TextEncoding::Utf8);
    EXPECT_EQ(fileBytes(name), "\xEF\xBB\xBFx\r\n");
    saveProjectFile(name, ProjectText(u"x\r\ny\r\n"), Style::Lf, TextEncoding::Ansi,
                    "windows-1251");
    EXPECT_EQ(fileBytes(name), "x\ny\n");
    // A line the fast path cannot encode alone takes the whole text's way, breaks included.
    saveProjectFile(name, ProjectText(u"Ж\r\n"), Style::Lf, TextEncoding::Ansi, "windows-1251");
    // Ж is the single byte C6 in windows-1251, and ANSI text gets no mark.
    EXPECT_EQ(fileBytes(name), "\xC6\n");
    EXPECT_EQ(entries(), std::vector<std::string>{ "out.dpr" });
}

TEST_F(ProjectFileDisk, CannotCreateNamesTheFullPathAndTheReason)
{
    const std::string inMissingDir = path("no-such-dir/out.dpr");
    EXPECT_EQ(errorOf([&] { writeProjectFile(inMissingDir, "x"); }),
              "Cannot create file \"" + nativeFullPath(inMissingDir) + "\". "
                      + platformtexts::noSuchPath);
    EXPECT_EQ(errorOf([] { writeProjectFile(std::string(), "x"); }),
              "Cannot create file \"\". " + platformtexts::noEmptyName);
    // Only the part up to the path is compared; the reason that follows is left open.
    EXPECT_TRUE(errorOf([&] {
                    writeProjectFile(dir.path(), "x");
                }).starts_with("Cannot create file \"" + nativeFullPath(dir.path()) + "\". "));
    EXPECT_TRUE(entries().empty());
}

TEST_F(ProjectFileDisk, AnUnwritableCharacterWritesNothing)
{
    const std::string name = path("old.dpr");
    ASSERT_TRUE(writeBytes(name, "old bytes"));
    EXPECT_NE(errorOf([&] {
                  // windows-1252 has no Ж, so the save must fail before it touches the file: the
                  // old bytes stay and no temporary file appears.
                  saveProjectFile(name, ProjectText(u"Ж"), linebreaks::Style::CrLf,
                                  TextEncoding::Ansi, "windows-1252");
              }),
              "(no error)");
    EXPECT_EQ(fileBytes(name), "old bytes");
    EXPECT_EQ(entries(), std::vector<std::string>{ "old.dpr" });
}

// A symbolic link stays a link: the file it names takes the new bytes, with its permissions.
TEST_F(ProjectFileDisk, SavingThroughALinkReplacesTheFileItNames)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::create_directory(toPath(path("real"))));
    const std::string target = path("real/Project.dpr");
    const std::string link = path("Link.dpr");
    ASSERT_TRUE(writeBytes(target, "old"));
    std::error_code error;
    // A relative link target is resolved from the folder of the link, not from the current one.
    // The overload with an error code does not throw, so a system that refuses links skips the
    // test instead of failing it.
    fs::create_symlink(toPath("real/Project.dpr"), toPath(link), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();

    writeProjectFile(link, "new");
    // is_symlink looks at the link itself. Renaming a new file over the link's own name would turn
    // it into a plain file and leave the target with the old bytes.
    EXPECT_TRUE(fs::is_symlink(toPath(link)));
    EXPECT_EQ(fileBytes(target), "new");
    // The member entries() hides the free function of that name, hence the `::`. Both folders are
    // listed, so a temporary left beside the link or beside its target would show.
    EXPECT_EQ(::entries(path("real")), std::vector<std::string>{ "Project.dpr" });
    EXPECT_EQ(entries(), (std::vector<std::string>{ "Link.dpr", "real" }));
}
