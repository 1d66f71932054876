#include "literal_sorter.h"
#include "sorter.h"
#include "utf.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Test texts are written with \n for readability; the editor holds CR LF.
std::u16string crlf(const char *text)
{
    std::u16string result;
    for (const char16_t c : utf::fromUtf8(text)) {
        if (c == u'\n')
            result += u'\r';
        result += c;
    }
    return result;
}

std::u16string join(const std::vector<std::u16string> &lines, std::u16string_view separator)
{
    std::u16string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

std::u16string sorted(const std::u16string &input, SortReport *report = nullptr)
{
    ProjectText text(input);
    const SortReport r = SortUsesBlock(text);
    if (report)
        *report = r;
    return text.text();
}

// The rewrite gives `expected`, and rewriting that again changes nothing.
void verifySort(const char *expected, const char *input)
{
    EXPECT_EQ(sorted(crlf(input)), crlf(expected));
    EXPECT_EQ(sorted(crlf(expected)), crlf(expected)) << "a second run changed the text";
}

} // namespace

TEST(UnitFileKey, IsTheTextBetweenFirstApostropheAndFirstPas)
{
    const struct
    {
        const char *line;
        const char *key;
    } cases[] = {
        { "  Main in 'Forms\\Main.pas' {MainFM},", "Forms\\Main" },
        { "  Main in 'a.pas.pas',", "a" },
        { "Main.pas", "Main" }, // no apostrophe: from the first character
        { "  Main in 'Main.inc',", "" }, // no .pas
        { "x.pas 'later'", "" }, // .pas before the apostrophe
        { "'.pas'", "" }, // nothing between them
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnitFileKey(utf::fromUtf8(c.line)), utf::fromUtf8(c.key)) << c.line;
}

TEST(AlignUnitLine, PadsTheNamePartToTheWidth)
{
    const struct
    {
        const char *line;
        std::ptrdiff_t width;
        const char *result;
    } cases[] = {
        { "  Main in 'Main.pas'", 10, "  Main    in 'Main.pas'" },
        { "  Main in 'Main.pas'", 7, "  Main in 'Main.pas'" },
        { "  LongName in 'L.pas'", 4, "  LongNamein 'L.pas'" }, // a longer name is not cut
        { "  Main in 'a' in 'b'", 7, "  Main in 'a' in 'b'" }, // the first marker counts
        { " in 'x.pas'", 3, "   in 'x.pas'" }, // marker at position 1: empty name
        { "abcdef", 2, "  in def" }, // no marker: the rest starts at the 4th character
        { "ab", 2, "  in " },
        { "", 0, "in " },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AlignUnitLine(utf::fromUtf8(c.line), c.width), utf::fromUtf8(c.result)) << c.line;
    }
}

TEST(UnitKeyLess, ComparesCodeUnitsOrdinally)
{
    const struct
    {
        const char16_t *less;
        const char16_t *greater;
    } cases[] = {
        { u"Zed", u"abc" }, // capitals before small letters
        { u"Zed", u"\\root" }, // backslash after the capitals...
        { u"\\root", u"abc" }, // ...and before the small letters
        { u"Base", u"Base\\Sub" }, // a proper prefix first
        { u"", u"A" },
        { u"zz", u"\u00c4" }, // non-ASCII after ASCII
        { u"\U0001F600", u"\uFF21" }, // a surrogate (D83D) before FF21, by code unit
    };
    for (const auto &c : cases) {
        const std::u16string_view less(c.less), greater(c.greater);
        EXPECT_TRUE(unitKeyLess(less, greater)) << utf::toUtf8(less);
        EXPECT_FALSE(unitKeyLess(greater, less)) << utf::toUtf8(less);
    }
    EXPECT_FALSE(unitKeyLess(u"Same", u"Same"));
}

TEST(SortUsesBlock, SortsAlignsCountsAndClosesTheGap)
{
    verifySort(R"(program Sample;

uses
  Forms,
  SysUtils,
  Base     in 'Base\Base.pas',
  Data     in 'Data\Data.pas' {DataDM},
  MainForm in 'Forms\MainForm.pas' {MainFM};
{ Total: 2 customer modules, 1 base modules }
{$R *.res}

begin
end.)",
               R"(program Sample;

uses
  Forms,
  SysUtils,
  MainForm in 'Forms\MainForm.pas' {MainFM},
  Base in 'Base\Base.pas',
  Data in 'Data\Data.pas' {DataDM};

// the gap up to the directive goes

{$R *.res}

begin
end.)");
}

TEST(SortUsesBlock, AlignsToTheLongestNamePart)
{
    // Name parts of 6, 8 and 10 characters put the marker at 7, 9 and 11: the width is 11.
    verifySort("uses\n"
               "  Unit     in 'A.pas',\n"
               "  Unit12   in 'B.pas',\n"
               "  Unit1234 in 'C.pas';\n"
               "{ Total: 3 customer modules, 0 base modules }\n"
               "{$R *.res}",
               "uses\n"
               "  Unit1234 in 'C.pas',\n"
               "  Unit in 'A.pas',\n"
               "  Unit12 in 'B.pas';\n"
               "\n"
               "{$R *.res}");
}

TEST(SortUsesBlock, OrdersByCodeUnitAndKeepsEqualKeysInPlace)
{
    verifySort("uses\n"
               "  One   in 'Zed.pas',\n"
               "  Two   in 'Zed\\x.pas',\n"
               "  Three in '\\root.pas',\n"
               "  Same1 in 'abc.pas',\n"
               "  Same2 in 'abc.pas',\n"
               "  Umlt  in 'Ämter.pas';\n"
               "{ Total: 6 customer modules, 0 base modules }\n"
               "{$R *.res}",
               "uses\n"
               "  Same1 in 'abc.pas',\n"
               "  Umlt in 'Ämter.pas',\n"
               "  Three in '\\root.pas',\n"
               "  Same2 in 'abc.pas',\n"
               "  Two in 'Zed\\x.pas',\n"
               "  One in 'Zed.pas';\n"
               "\n"
               "{$R *.res}");
}

TEST(SortUsesBlock, CountsBaseInAnyLetterCase)
{
    verifySort("uses\n"
               "  Orders   in 'App\\Orders.pas',\n"
               "  DataBase in 'Common\\DataBase.pas',\n"
               "  Util     in 'Common\\Util.pas' {BASEFORM},\n"
               "  Grid     in 'Common\\base\\Grid.pas';\n"
               "{ Total: 1 customer modules, 3 base modules }\n"
               "{$R *.res}",
               "uses\n"
               "  Util in 'Common\\Util.pas' {BASEFORM},\n"
               "  Grid in 'Common\\base\\Grid.pas',\n"
               "  Orders in 'App\\Orders.pas',\n"
               "  DataBase in 'Common\\DataBase.pas';\n"
               "\n"
               "{$R *.res}");
}

TEST(SortUsesBlock, OneLineBlockGetsTheClosingSeparator)
{
    verifySort("uses\n"
               "  Main in 'Main.pas';\n"
               "{ Total: 1 customer modules, 0 base modules }\n"
               "{$R *.res}",
               "uses\n"
               "  Main in 'Main.pas';\n"
               "\n"
               "{$R *.res}");
}

TEST(SortUsesBlock, WritesNoSummaryPastTheEndOfTheText)
{
    EXPECT_EQ(sorted(crlf("uses\n  B in 'b.pas',\n  A in 'a.pas';")),
              crlf("uses\n  A in 'a.pas',\n  B in 'b.pas';"));
    // The empty last line after a final break is a line, so it takes the summary.
    EXPECT_EQ(sorted(crlf("uses\n  B in 'b.pas',\n  A in 'a.pas';\n")),
              crlf("uses\n  A in 'a.pas',\n  B in 'b.pas';\n"
                   "{ Total: 2 customer modules, 0 base modules }"));
}

TEST(SortUsesBlock, RelaysIrregularLinesAndReportsThem)
{
    SortReport report;
    // The directive line lacks " in " (its text less its last character, from the 4th character
    // on, follows the column); the comment after Alpha's separator costs its last character and
    // gains a new separator. Both are reported where they started and where they ended.
    EXPECT_EQ(sorted(crlf("uses\n"
                          "  Beta in 'Beta.pas',\n"
                          "  {$IFDEF X}\n"
                          "  Alpha in 'Alpha.pas'; // x\n"
                          "  Gamma in 'Gamma.pas';\n"
                          "\n"
                          "{$R *.res}"),
                     &report),
              crlf("uses\n"
                   "        in $IFDEF X,\n"
                   "  Alpha in 'Alpha.pas'; // ,\n"
                   "  Beta  in 'Beta.pas';\n"
                   "{ Total: 3 customer modules, 0 base modules }\n"
                   "{$R *.res}"));
    // Alpha's line holds the first ";", so the block ends there: Gamma's line is taken by the
    // summary, which is why such a file needs a look before it is saved.
    EXPECT_EQ(report.first, 1);
    EXPECT_EQ(report.last, 3);
    ASSERT_EQ(report.irregular.size(), 2);
    EXPECT_EQ(report.irregular[0].sourceLine, 2);
    EXPECT_EQ(report.irregular[0].resultLine, 1);
    EXPECT_EQ(report.irregular[0].reason, IrregularLine::Reason::NoInMarker);
    EXPECT_EQ(report.irregular[1].sourceLine, 3);
    EXPECT_EQ(report.irregular[1].resultLine, 2);
    EXPECT_EQ(report.irregular[1].reason, IrregularLine::Reason::NoSeparator);
}

TEST(SortUsesBlock, TrailingBlankKeepsTheOldSeparator)
{
    EXPECT_EQ(sorted(crlf("uses\n  B in 'b.pas', \n  A in 'a.pas';\n\n{$R *.res}")),
              crlf("uses\n  A in 'a.pas',\n  B in 'b.pas',;\n"
                   "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}"));
}

// Texts the documented rewrite would damage outside the uses block are left alone instead.
TEST(SortUsesBlock, LeavesTextWithoutABlockAlone)
{
    const struct
    {
        const char *text;
        SortReport::Outcome outcome;
    } cases[] = {
        { "program X;\n\nuses Forms;\n\n{$R *.res}\n\nbegin\nend.", SortReport::Outcome::NoBlock },
        { "", SortReport::Outcome::NoBlock },
        { "uses\n  A in 'a.pas',\n  B in 'b.pas'\n\n{$R *.res}\nbegin\nend.",
          SortReport::Outcome::NoBlockEnd },
        // Line 0 holds the only " in " with ";": no block end from the start on.
        { "x in y;\nuses\n  A in 'a.pas',\n\n{$R *.res}", SortReport::Outcome::NoBlockEnd },
    };
    for (const auto &c : cases) {
        SortReport report;
        EXPECT_EQ(sorted(crlf(c.text), &report), crlf(c.text));
        EXPECT_EQ(report.outcome, c.outcome) << c.text;
        EXPECT_FALSE(report.changed);
    }
}

TEST(SortUsesBlock, RemovesNothingWithoutADirective)
{
    SortReport report;
    EXPECT_EQ(sorted(crlf("uses\n  B in 'b.pas',\n  A in 'a.pas';\n\nbegin\nend."), &report),
              crlf("uses\n  A in 'a.pas',\n  B in 'b.pas';\n"
                   "{ Total: 2 customer modules, 0 base modules }\nbegin\nend."));
    EXPECT_FALSE(report.directiveFound);
    EXPECT_EQ(report.removedLines, 0);
}

TEST(SortUsesBlock, KeepsADirectiveRightBelowTheBlock)
{
    SortReport report;
    EXPECT_EQ(sorted(crlf("uses\n  B in 'b.pas',\n  A in 'a.pas';\n{$R *.res}\n\nbegin\nend."),
                     &report),
              crlf("uses\n  A in 'a.pas',\n  B in 'b.pas';\n"
                   "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}\n\nbegin\nend."));
    EXPECT_TRUE(report.summaryInserted);
    EXPECT_TRUE(report.directiveFound);
}

TEST(SortUsesBlock, ReportsWhetherTheTextChanged)
{
    SortReport report;
    const std::u16string once =
            sorted(crlf("uses\n  B in 'b.pas',\n  A in 'a.pas';\n\n{$R *.res}"), &report);
    EXPECT_TRUE(report.changed);
    EXPECT_EQ(report.customerModules, 2);
    sorted(once, &report);
    EXPECT_FALSE(report.changed);
}

// Random project texts, rewritten by the fast sorter and by the literal documented one: where no
// mend applies (a block starting below line 0, a directive further down) they must agree to the
// code unit.
TEST(SortUsesBlock, AgreesWithTheLiteralExchangeSort)
{
    std::mt19937 random(20261215);
    auto pick = [&](const auto &pool) { return pool[random() % std::size(pool)]; };
    const char16_t *names[] = { u"Main", u"Base", u"DataBase",    u"frmOrders",
                                u"u",    u"Ünit", u"LongUnitName" };
    const char16_t *pieces[] = { u"A", u"a", u"Z",  u"z",  u"\\", u"Base", u"base", u"Ä",
                                 u"ß", u"😀", u"Ａ", u"..", u" ",  u"_",    u"Sub\\" };
    const char16_t *tails[] = { u"", u" {MainFM}", u" {Form1}", u" { base }",
                                u" {DM: TDataModule}" };

    for (int round = 0; round < 400; ++round) {
        std::vector<std::u16string> lines{ u"program Random;", u"", u"uses", u"  Forms," };
        const int units = 1 + int(random() % 40);
        for (int u = 0; u < units; ++u) {
            std::u16string path;
            for (int k = int(random() % 4); k >= 0; --k)
                path += pick(pieces);
            // The first and last lines hold the marker, so the block's bounds are those lines.
            int kind = u == 0 ? 0 : int(random() % 10);
            if (kind == 1 && u == units - 1)
                kind = 0;
            std::u16string line = u"  " + std::u16string(pick(names));
            if (kind == 1) // an irregular line without the marker
                line = u"  {$IFDEF " + path + u"}";
            else if (kind == 2) // no .pas: an empty key
                line += u" in '" + path + u".inc'";
            else
                line += u" in '" + path + u".pas'" + pick(tails);
            line += u == units - 1 ? u";" : u",";
            if (kind == 3)
                line += u" ";
            lines.push_back(line);
        }
        for (int gap = 1 + int(random() % 3); gap > 0; --gap)
            lines.push_back(gap == 1 ? u"" : u"// gap");
        lines.insert(lines.end(), { u"{$R *.res}", u"", u"begin", u"end." });

        ProjectText fast(join(lines, u"\r\n")), literal(join(lines, u"\r\n"));
        SortUsesBlock(fast);
        literalSortUsesBlock(literal);
        ASSERT_EQ(fast.text(), literal.text()) << "round " << round;
    }
}
