// The scans that read eight bytes or four code units at a time, held to plain loops over the
// same text: a word trick errs where one byte borrows from its neighbour, so every byte value is
// tried in every place of a word and across a word's edge, and pairs of the values that matter
// side by side. The quick order of looked-up names is held to the memcmp it stands in for.

#include "common/quickorder.h"
#include "common/unitscan.h"
#include "platform/bytescan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- Plain loops, one byte or unit at a time -------------------------------------------------

std::size_t plainAsciiRun(std::string_view bytes, std::size_t from)
{
    std::size_t i = from;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i - from;
}

std::size_t plainPrintableRun(std::string_view bytes, std::size_t from)
{
    std::size_t i = from;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20
           && static_cast<unsigned char>(bytes[i]) < 0x7F)
        ++i;
    return i - from;
}

std::size_t plainValueStop(std::string_view bytes, std::size_t from, char quote)
{
    std::size_t i = from;
    while (i < bytes.size() && bytes[i] != quote && bytes[i] != '&' && bytes[i] != '<'
           && static_cast<unsigned char>(bytes[i]) >= 0x20)
        ++i;
    return i;
}

// ---- Texts to scan ---------------------------------------------------------------------------

constexpr std::size_t textLength = 19; // two words and a few bytes more

// Every text of `filler` with one of `values`, or two of `pairs`, placed anywhere in it.
template<typename Char>
std::vector<std::basic_string<Char>> textsOf(Char filler, const std::vector<Char> &values,
                                             const std::vector<Char> &pairs)
{
    std::vector<std::basic_string<Char>> texts;
    for (const Char a : values) {
        for (std::size_t at = 0; at < textLength; ++at) {
            std::basic_string<Char> text(textLength, filler);
            text[at] = a;
            texts.push_back(text);
        }
    }
    for (const Char a : pairs) {
        for (const Char b : pairs) {
            for (std::size_t at = 0; at + 1 < textLength; ++at) {
                for (const std::size_t gap : { std::size_t(1), std::size_t(3), std::size_t(8) }) {
                    if (at + gap >= textLength)
                        continue;
                    std::basic_string<Char> text(textLength, filler);
                    text[at] = a;
                    text[at + gap] = b;
                    texts.push_back(text);
                }
            }
        }
    }
    return texts;
}

std::vector<char> everyByte()
{
    std::vector<char> bytes(256);
    for (int b = 0; b < 256; ++b)
        bytes[std::size_t(b)] = char(b);
    return bytes;
}

// The bytes at the edges of what the scans look for.
const std::vector<char> edgeBytes = { '\0',   '\x01', '\t',   '\n',   '\r',   '\x1f', ' ',
                                      '!',    '"',    '&',    '\'',   '<',    '>',    '~',
                                      '\x7f', '\x80', '\xa0', '\xc2', '\xfe', '\xff' };

} // namespace

TEST(ByteScan, GivesWhatAPlainLoopGives)
{
    std::vector<std::string> texts = textsOf('a', everyByte(), edgeBytes);
    for (const std::string &text : textsOf('\x80', everyByte(), edgeBytes))
        texts.push_back(text);
    for (const std::string &text : texts) {
        for (std::size_t from = 0; from <= 9; ++from) {
            const auto where = [&] {
                return testing::PrintToString(text) + " from " + std::to_string(from);
            };
            ASSERT_EQ(bytescan::asciiRun(text, from), plainAsciiRun(text, from)) << where();
            ASSERT_EQ(bytescan::printableRun(text, from), plainPrintableRun(text, from)) << where();
            for (const char quote : { '"', '\'' }) {
                const char *stop =
                        bytescan::valueStop(text.data() + from, text.data() + text.size(), quote);
                ASSERT_EQ(std::size_t(stop - text.data()), plainValueStop(text, from, quote))
                        << where();
            }
        }
    }
}

TEST(UnitScan, OrdersAsStdLessOrders)
{
    std::vector<std::u16string> keys = {
        u"Zed", u"abc", u"\\root", u"Base",       u"Base\\Sub", u"",
        u"A",   u"zz",  u"\u00c4", u"\U0001F600", u"\uFF21", // a surrogate (D83D) before FF21, by
                                                             // code unit
    };
    const std::vector<char16_t> units = { u'a', u'b', 0x61FF, 0xFF61, 0xD83D, 0 };
    for (const std::u16string &text : textsOf(u'a', units, {}))
        for (std::size_t length : { std::size_t(3), std::size_t(4), std::size_t(5), textLength })
            keys.push_back(text.substr(0, length));
    for (const std::u16string &a : keys) {
        for (const std::u16string &b : keys) {
            ASSERT_EQ(unitscan::less(a, b), a < b)
                    << testing::PrintToString(a) << " " << testing::PrintToString(b);
        }
    }
}

TEST(QuickOrder, OrdersByLengthThenAsMemcmp)
{
    // Units whose high and low bytes order them differently: 0x0100 before 0x00FF by memory.
    const std::vector<std::u16string> keys = {
        u"",       u"a",    u"b",       u"\u00FF",    u"\u0100",  u"\u01FF",
        u"\u0201", u"ab",   u"a\u0100", u"a\u00FF",   u"\uFFFF",  u"\U0001F600",
        u"\uFF21", u"Base", u"BASE",    u"Base\\Sub", u"\u00FFa", u"\u0100a",
    };
    for (const std::u16string &a : keys) {
        for (const std::u16string &b : keys) {
            const bool memoryLess = a.size() != b.size()
                    ? a.size() < b.size()
                    : std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) < 0;
            ASSERT_EQ(quickLess(a, b), memoryLess)
                    << testing::PrintToString(a) << " " << testing::PrintToString(b);
            ASSERT_EQ(sameText(a, b), a == b)
                    << testing::PrintToString(a) << " " << testing::PrintToString(b);
        }
    }
}

TEST(UnitScan, FindsWhatStdFindFinds)
{
    // Units that share a byte with the ones looked for, and those at the edges of a unit.
    const std::vector<char16_t> units = { 0,      1,      u'\'',  u'}',   u'a',   0x7F,
                                          0x80,   0xFF,   0x100,  0x2700, 0x7D00, 0x8000,
                                          0xD800, 0xFFFE, 0xFFFF, 0x0127 };
    for (const std::u16string &text : textsOf(u'x', units, units)) {
        const std::u16string_view view(text);
        for (const char16_t c : { u'\'', u'}', char16_t(0), char16_t(0xFFFF) }) {
            for (std::size_t from = 0; from <= 5; ++from) {
                ASSERT_EQ(unitscan::find(view, c, from), view.find(c, from))
                        << testing::PrintToString(text) << " from " << from;
            }
        }
        for (const std::u16string_view needle : { u"'", u"}x", u"x'x", u"''" })
            ASSERT_EQ(unitscan::find(view, needle), view.find(needle));
    }
}
