#include "platform/platform.h"
#include "platform/utf.h"
#include "sorter/pascalsyntax.h"
#include "sorter/sorter.h"
#include "sorter/textcase.h"
#include "tests/literal_sorter.h"
#include "tests/namedcase.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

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
    EXPECT_EQ(utf::toUtf8(sorted(crlf(input))), utf::toUtf8(crlf(expected)));
    EXPECT_EQ(utf::toUtf8(sorted(crlf(expected))), utf::toUtf8(crlf(expected)))
            << "a second run changed the text";
}

} // namespace

// The reference rewrite's key and alignment, which SortUsesBlock must agree with (see
// AgreesWithTheLiteralExchangeSort; KeyCases hold the same rules on SortUsesBlock itself).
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

// The scan of four code units at a time finds what the locale's upper case of the whole text
// holds: the needle in any letter case, at every place of a word and across a word's edge, and
// any text beyond ASCII handed to the locale.
TEST(UpperCaseContains, FindsWhatTheUpperCaseOfTheTextHolds)
{
    const std::u16string_view needle = u"BASE";
    const std::u16string_view pieces[] = { u"base", u"BaSe",   u"bas",       u"ase",
                                           u"B",    u"\u00e4", u"\u0431ase", u"\u00dfBASE" };
    for (const std::u16string_view piece : pieces) {
        for (std::size_t at = 0; at <= 9; ++at) {
            std::u16string text(12, u'x');
            text.insert(at, piece);
            const bool plain = platform::upperCase(text).find(needle) != std::u16string::npos;
            EXPECT_EQ(upperCaseContains(text, needle), plain) << utf::toUtf8(text);
        }
    }
}

// One rewrite: the text before, the text after (lines joined with \n here, CR LF in the editor).
struct SortCase : NamedCase
{
    const char *input;
    const char *expected;
};

const SortCase sortCases[] = {
    { "SortsAlignsCountsAndClosesTheGap",
      "program Sample;\n\nuses\n  Forms,\n  SysUtils,\n"
      "  MainForm in 'Forms\\MainForm.pas' {MainFM},\n  Base in 'Base\\Base.pas',\n"
      "  Data in 'Data\\Data.pas' {DataDM};\n\n\n{$R *.res}\n\nbegin\nend.",
      "program Sample;\n\nuses\n  Forms,\n  SysUtils,\n  Base     in 'Base\\Base.pas',\n"
      "  Data     in 'Data\\Data.pas' {DataDM},\n"
      "  MainForm in 'Forms\\MainForm.pas' {MainFM};\n"
      "{ Total: 2 customer modules, 1 base modules }\n{$R *.res}\n\nbegin\nend." },
    // Name parts of 6, 8 and 10 characters put the marker at 7, 9 and 11: the width is 11.
    { "AlignsToTheLongestNamePart",
      "uses\n  Unit1234 in 'C.pas',\n  Unit in 'A.pas',\n  Unit12 in 'B.pas';\n\n{$R *.res}",
      "uses\n  Unit     in 'A.pas',\n  Unit12   in 'B.pas',\n  Unit1234 in 'C.pas';\n"
      "{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    { "OrdersByCodeUnitAndKeepsEqualKeysInPlace",
      "uses\n  Same1 in 'abc.pas',\n  Umlt in '\xc3\x84mter.pas',\n  Three in '\\root.pas',\n"
      "  Same2 in 'abc.pas',\n  Two in 'Zed\\x.pas',\n  One in 'Zed.pas';\n\n{$R *.res}",
      "uses\n  One   in 'Zed.pas',\n  Two   in 'Zed\\x.pas',\n  Three in '\\root.pas',\n"
      "  Same1 in 'abc.pas',\n  Same2 in 'abc.pas',\n  Umlt  in '\xc3\x84mter.pas';\n"
      "{ Total: 6 customer modules, 0 base modules }\n{$R *.res}" },
    // U+D83D (a surrogate) before U+FF21, by code unit; a proper prefix first.
    { "OrdersSurrogatesAndPrefixesByCodeUnit",
      "uses\n  F in '\xef\xbc\xa1.pas',\n  S in '\xf0\x9f\x98\x80.pas',\n"
      "  L in 'Base\\Sub.pas',\n  P in 'Base.pas';\n\n{$R *.res}",
      "uses\n  P in 'Base.pas',\n  L in 'Base\\Sub.pas',\n  S in '\xf0\x9f\x98\x80.pas',\n"
      "  F in '\xef\xbc\xa1.pas';\n{ Total: 2 customer modules, 2 base modules }\n{$R *.res}" },
    // The key: from the first apostrophe to the first ".pas" of the re-laid line.
    { "KeyEndsAtTheFirstPasAndIsEmptyWithoutOne",
      "uses\n  B in 'b.pas.pas',\n  A in 'b.pasA.pas',\n  I in 'i.inc',\n  C in 'a.pas';\n\n"
      "{$R *.res}",
      "uses\n  I in 'i.inc',\n  C in 'a.pas',\n  B in 'b.pas.pas',\n  A in 'b.pasA.pas';\n"
      "{ Total: 4 customer modules, 0 base modules }\n{$R *.res}" },
    // An apostrophe in a comment before the marker starts the key there, across the padding and
    // "in ": "} A  in 'a" and "} B  in 'b" after "c".
    { "KeyFromAnApostropheBeforeTheMarker",
      "uses\n  {'} B in 'b.pas',\n  {'} A in 'a.pas',\n  C in 'c.pas';\n\n{$R *.res}",
      "uses\n  C     in 'c.pas',\n  {'} A in 'a.pas',\n  {'} B in 'b.pas';\n"
      "{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    // A path without ".pas" ends its key in a trailing comment, read without the separator:
    // "k.inc' {1" before "k.inc' {2".
    { "KeyIntoACommentAfterTheSeparatorSkipsIt",
      "uses\n  Y in 'k.inc' {2.pas},\n  X in 'k.inc', {1.pas}\n  Z in 'z.pas';\n\n{$R *.res}",
      "uses\n  X in 'k.inc', {1.pas}\n  Y in 'k.inc' {2.pas},\n  Z in 'z.pas';\n"
      "{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    // The width is the first marker's: a later " in " inside the path is not padded.
    { "TheFirstMarkerAligns", "uses\n  B in 'x in y.pas',\n  Aa in 'a.pas';\n\n{$R *.res}",
      "uses\n  Aa in 'a.pas',\n  B  in 'x in y.pas';\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    { "CountsBaseInAnyLetterCase",
      "uses\n  Util in 'Common\\Util.pas' {BASEFORM},\n  Grid in 'Common\\base\\Grid.pas',\n"
      "  Orders in 'App\\Orders.pas',\n  DataBase in 'Common\\DataBase.pas'; // base\n\n"
      "{$R *.res}",
      "uses\n  Orders   in 'App\\Orders.pas',\n  DataBase in 'Common\\DataBase.pas', // base\n"
      "  Util     in 'Common\\Util.pas' {BASEFORM},\n  Grid     in 'Common\\base\\Grid.pas';\n"
      "{ Total: 1 customer modules, 3 base modules }\n{$R *.res}" },
    { "ProseWithInBeforeTheClause",
      "{ You may not use this file except in compliance with the License. }\nlibrary Demo;\n\n"
      "{ Important note: ShareMem must be the first unit in your library's USES clause }\n\n"
      "uses\n  ShareMem,\n  SysUtils,\n  Beta in 'Beta.pas',\n  Alpha in 'Alpha.pas';\n\n"
      "{$R *.res}",
      "{ You may not use this file except in compliance with the License. }\nlibrary Demo;\n\n"
      "{ Important note: ShareMem must be the first unit in your library's USES clause }\n\n"
      "uses\n  ShareMem,\n  SysUtils,\n  Alpha in 'Alpha.pas',\n  Beta  in 'Beta.pas';\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    { "UsesInCommentsAndStringsIsNoClause",
      "program P; // uses nothing yet\n(* uses *) const S = 'uses;';\nUSES\n  B in 'B.pas',\n"
      "  A in 'A.pas';\nbegin\nend.",
      "program P; // uses nothing yet\n(* uses *) const S = 'uses;';\nUSES\n  A in 'A.pas',\n"
      "  B in 'B.pas';\n{ Total: 2 customer modules, 0 base modules }\nbegin\nend." },
    // Runs are sorted each on its own: the conditional group keeps its members, the unit
    // before the blank line stays first. The width spans the whole block.
    { "FixedLinesSplitTheRuns",
      "uses\n  FastMM4 in 'Lib\\FastMM4.pas',\n\n  Forms,\n  Zulu in 'Zulu.pas',\n"
      "  Beta in 'Beta.pas',\n  {$IFDEF DEBUG}\n  Yankee in 'Debug\\Yankee.pas',\n"
      "  Xray in 'Debug\\Xray.pas',\n  {$ENDIF}\n  // Old in 'Old.pas',\n  Vcl.Themes,\n"
      "  Alpha in 'Alpha.pas';\n\n{$R *.res}",
      "uses\n  FastMM4 in 'Lib\\FastMM4.pas',\n\n  Forms,\n  Beta    in 'Beta.pas',\n"
      "  Zulu    in 'Zulu.pas',\n  {$IFDEF DEBUG}\n  Xray    in 'Debug\\Xray.pas',\n"
      "  Yankee  in 'Debug\\Yankee.pas',\n  {$ENDIF}\n  // Old in 'Old.pas',\n  Vcl.Themes,\n"
      "  Alpha   in 'Alpha.pas';\n{ Total: 6 customer modules, 0 base modules }\n{$R *.res}" },
    { "LibraryUnitsAfterTheProjectUnits",
      "uses\n  Beta in 'Beta.pas',\n  Alpha in 'Alpha.pas',\n  Forms, SysUtils;\n{$R *.res}",
      "uses\n  Alpha in 'Alpha.pas',\n  Beta  in 'Beta.pas',\n  Forms, SysUtils;\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    // Separators belong to places; a comment after one stays with its line.
    { "TrailingCommentsStayWithTheirLines",
      "uses\n  Beta in 'Beta.pas', // main form\n  Alpha in 'Alpha.pas' {AlphaFM}; { last }\n\n"
      "{$R *.res}",
      "uses\n  Alpha in 'Alpha.pas' {AlphaFM}, { last }\n  Beta  in 'Beta.pas'; // main form\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    // A line without a separator takes one right after its last character that is not blank,
    // before the blanks that lead to a `//` comment; blanks at its end go.
    { "MissingSeparatorWithTheSemicolonBelow",
      "uses\n  Beta in 'Beta.pas',\n  Alpha in 'Alpha.pas' // no separator\n  ;\n\n{$R *.res}",
      "uses\n  Alpha in 'Alpha.pas', // no separator\n  Beta  in 'Beta.pas'\n  ;\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    { "MissingSeparatorBeforeBlanksAndAComment",
      "uses\n  C in 'C.pas',\n  B in 'B.pas'  // note b\n  ;\n\n{$R *.res}",
      "uses\n  B in 'B.pas',  // note b\n  C in 'C.pas'\n  ;\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    { "MissingSeparatorBeforeTrailingBlanks",
      "uses\n  C in 'C.pas',\n  B in 'B.pas'   \n  ;\n\n{$R *.res}",
      "uses\n  B in 'B.pas',\n  C in 'C.pas'\n  ;\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    { "LastLineWithATrailingBlankSortsIntoTheMiddle",
      "uses\n  JclStackTraceViewerMainFrame in 'JclStackTraceViewerMainFrame.pas' {FrameMain},\n"
      "  JclStackTraceViewerTrace in 'JclStackTraceViewerTrace.pas',\n"
      "  JclStackTraceViewerStackUtils in 'JclStackTraceViewerStackUtils.pas' \n;\n\n{$R *.res}",
      "uses\n  JclStackTraceViewerMainFrame  in 'JclStackTraceViewerMainFrame.pas' {FrameMain},\n"
      "  JclStackTraceViewerStackUtils in 'JclStackTraceViewerStackUtils.pas',\n"
      "  JclStackTraceViewerTrace      in 'JclStackTraceViewerTrace.pas'\n;\n"
      "{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    { "TrailingBlanksAreDropped", "uses\n  B in 'b.pas', \t\n  A in 'a.pas' ;  \n\n{$R *.res}",
      "uses\n  A in 'a.pas' ,\n  B in 'b.pas';\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    { "SummaryGoesAboveAnElseAfterTheClause",
      "{$IFDEF NEW}\nuses\n  Beta in 'Beta.pas',\n  Alpha in 'Alpha.pas';\n{$ELSE}\nuses\n"
      "  Old in 'Old.pas';\n{$ENDIF}\n\n{$R *.res}",
      "{$IFDEF NEW}\nuses\n  Alpha in 'Alpha.pas',\n  Beta  in 'Beta.pas';\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$ELSE}\nuses\n  Old in 'Old.pas';\n"
      "{$ENDIF}\n{$R *.res}" },
    { "SummaryReplacesAnEarlierOne",
      "uses\n  B in 'B.pas',\n  A in 'A.pas';\n  { Total: 7 customer modules, 1 base modules }\n"
      "{$R *.res}",
      "uses\n  A in 'A.pas',\n  B in 'B.pas';\n{ Total: 2 customer modules, 0 base modules }\n"
      "{$R *.res}" },
    { "SummaryGoesAboveADirectiveRightBelow",
      "uses\n  B in 'B.pas',\n  A in 'A.pas';\n{$R *.res}\n\nbegin\nend.",
      "uses\n  A in 'A.pas',\n  B in 'B.pas';\n{ Total: 2 customer modules, 0 base modules }\n"
      "{$R *.res}\n\nbegin\nend." },
    { "ExportsInTheGapSurvive",
      "uses\n  ComServ,\n  B in 'B.pas',\n  A in 'A.pas';\n\nexports\n  DllGetClassObject,\n"
      "  DllRegisterServer;\n\n{$SETPEOSVERSION 6.0}\n\n{$R *.TLB}\n\n{$R *.res}",
      "uses\n  ComServ,\n  A in 'A.pas',\n  B in 'B.pas';\n"
      "{ Total: 2 customer modules, 0 base modules }\nexports\n  DllGetClassObject,\n"
      "  DllRegisterServer;\n{$SETPEOSVERSION 6.0}\n{$R *.TLB}\n\n{$R *.res}" },
    { "NothingRemovedWithoutADirective", "uses\n  B in 'b.pas',\n  A in 'a.pas';\n\n\nbegin\nend.",
      "uses\n  A in 'a.pas',\n  B in 'b.pas';\n{ Total: 2 customer modules, 0 base modules }\n\n"
      "begin\nend." },
    { "UnitLinesInsideAMultiLineCommentAreFixed",
      "uses\n  Beta in 'Beta.pas',\n  {\n  Old in 'Old.pas',\n  }\n  (* Gone in 'Gone.pas',\n"
      "  Older in 'Older.pas', *)\n  Alpha in 'Alpha.pas';\n\n{$R *.res}",
      "uses\n  Beta  in 'Beta.pas',\n  {\n  Old in 'Old.pas',\n  }\n  (* Gone in 'Gone.pas',\n"
      "  Older in 'Older.pas', *)\n  Alpha in 'Alpha.pas';\n"
      "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}" },
    { "NotQuiteUnitLinesAreFixed",
      "uses\n  B in 'B.pas',\n  C in 'C.pas', D in 'D.pas',\n  {$IFDEF X} E in 'E.pas', {$ENDIF}\n"
      "  F IN 'F.pas',\n  G in 'G.pas' + 'x',\n  H in 'H.pas', I,\n  { see } J in 'J.pas',\n"
      "  A in 'A.pas';\n\n{$R *.res}",
      "uses\n  B         in 'B.pas',\n  C in 'C.pas', D in 'D.pas',\n"
      "  {$IFDEF X} E in 'E.pas', {$ENDIF}\n  F IN 'F.pas',\n  G in 'G.pas' + 'x',\n"
      "  H in 'H.pas', I,\n  A         in 'A.pas',\n  { see } J in 'J.pas';\n"
      "{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    { "OneLineBlockGetsItsSeparatorKept", "uses\n  Main in 'Main.pas';\n\n{$R *.res}",
      "uses\n  Main in 'Main.pas';\n{ Total: 1 customer modules, 0 base modules }\n{$R *.res}" },
    { "NoSummaryPastTheEndOfTheText", "uses\n  B in 'b.pas',\n  A in 'a.pas';",
      "uses\n  A in 'a.pas',\n  B in 'b.pas';" },
    // The empty last line after a final break is a line, so it takes the summary.
    { "SummaryOnTheEmptyLastLine", "uses\n  B in 'b.pas',\n  A in 'a.pas';\n",
      "uses\n  A in 'a.pas',\n  B in 'b.pas';\n{ Total: 2 customer modules, 0 base modules }" },

    // A package lists its units in `contains`: sorted alike, nothing written after the clause,
    // no line removed.
    { "PackageSortsItsContainsClause",
      "package Tools;\n\n{$R *.res}\n{$ALIGN 8}\n\nrequires\n  rtl,\n  vcl;\n\ncontains\n"
      "  Zeta in 'Source\\Zeta.pas',\n  Alpha in 'Source\\Alpha.pas' {AlphaFM},\n"
      "  BaseGrid in 'Base\\BaseGrid.pas';\n\nend.\n",
      "package Tools;\n\n{$R *.res}\n{$ALIGN 8}\n\nrequires\n  rtl,\n  vcl;\n\ncontains\n"
      "  BaseGrid in 'Base\\BaseGrid.pas',\n  Alpha    in 'Source\\Alpha.pas' {AlphaFM},\n"
      "  Zeta     in 'Source\\Zeta.pas';\n\nend.\n" },
    { "PackageKeepsTheLinesAfterItsClause",
      "{ licence: contains no warranty }\n// package Old;\n(*$IFDEF X*)PACKAGE Tools;\n"
      "// contains B in 'B.pas';\nRequires rtl; Contains\n  Beta.Unit in 'B.pas',\n"
      "  {$IFDEF DEBUG}\n  Trace in 'Debug\\Trace.pas',\n  {$ENDIF}\n  Alpha in 'A.pas' \n;\n"
      "{ Total: 9 customer modules, 0 base modules }\n\n\n{$R *.res}\nuses\n  Y in 'Y.pas',\n"
      "  X in 'X.pas';\nend.",
      "{ licence: contains no warranty }\n// package Old;\n(*$IFDEF X*)PACKAGE Tools;\n"
      "// contains B in 'B.pas';\nRequires rtl; Contains\n  Beta.Unit in 'B.pas',\n"
      "  {$IFDEF DEBUG}\n  Trace     in 'Debug\\Trace.pas',\n  {$ENDIF}\n  Alpha     in "
      "'A.pas'\n;\n"
      "{ Total: 9 customer modules, 0 base modules }\n\n\n{$R *.res}\nuses\n  Y in 'Y.pas',\n"
      "  X in 'X.pas';\nend." },
    { "NotAPackageWhenAnotherWordComesFirst",
      "program Packager;\nuses\n  B in 'B.pas',\n  A in 'A.pas';\ncontains\n  D in 'D.pas',\n"
      "  C in 'C.pas';\n\n{$R *.res}",
      "program Packager;\nuses\n  A in 'A.pas',\n  B in 'B.pas';\n"
      "{ Total: 2 customer modules, 0 base modules }\ncontains\n  D in 'D.pas',\n"
      "  C in 'C.pas';\n{$R *.res}" },
    // A memory manager named by the first unit line is initialised first: it never moves.
    { "MemoryManagerStaysFirst",
      "program Mem;\nuses\n  FastMM4 in 'Lib\\FASTMM4\\FastMM4.pas',\n"
      "  FastCode in 'FastCode\\FastCode.pas',\n  Main in 'Main.pas' {MainFM};\n\n{$R *.res}",
      "program Mem;\nuses\n  FastMM4  in 'Lib\\FASTMM4\\FastMM4.pas',\n"
      "  FastCode in 'FastCode\\FastCode.pas',\n  Main     in 'Main.pas' {MainFM};\n"
      "{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    // The unit's name, after any comment before it, in any letter case; the line keeps the
    // separator of its place, none here.
    { "MemoryManagerInAnyLetterCase",
      "uses\n  { first } mormot.CORE.fpcx64mm in 'Z\\fpcx64mm.pas' // mm\n  ,\n"
      "  sharemem in 'Z\\ShareMem.pas',\n  A in 'A.pas';\n\n{$R *.res}",
      "uses\n  { first } mormot.CORE.fpcx64mm in 'Z\\fpcx64mm.pas' // mm\n  ,\n"
      "  A                              in 'A.pas',\n"
      "  sharemem                       in 'Z\\ShareMem.pas';\n"
      "{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    { "MemoryManagerFirstAmongManyUnitLines",
      "uses\n  Forms,\n  ShareMem in 'Z\\ShareMem.pas',\n  C in 'C.pas',\n  A in 'A.pas' // a\n;\n"
      "{$R *.res}",
      "uses\n  Forms,\n  ShareMem in 'Z\\ShareMem.pas',\n  A        in 'A.pas', // a\n"
      "  C        in 'C.pas'\n;\n{ Total: 3 customer modules, 0 base modules }\n{$R *.res}" },
    { "MemoryManagerInAPackage",
      "package P;\ncontains\n  BrainMM in 'X\\BrainMM.pas',\n  B in 'B.pas',\n  A in "
      "'A.pas';\nend.",
      "package P;\ncontains\n  BrainMM in 'X\\BrainMM.pas',\n  A       in 'A.pas',\n"
      "  B       in 'B.pas';\nend." },
    // Only the unit's whole name counts, and only on the first unit line.
    { "OtherUnitsMove",
      "uses\n  FastMM4Options in 'Z\\FastMM4Options.pas',\n  B in 'B.pas',\n"
      "  FastMM5 in 'Z\\FastMM5.pas';\n\n{$R *.res}",
      "uses\n  B              in 'B.pas',\n  FastMM4Options in 'Z\\FastMM4Options.pas',\n"
      "  FastMM5        in 'Z\\FastMM5.pas';\n{ Total: 3 customer modules, 0 base modules }\n"
      "{$R *.res}" },
};

class SortCases : public testing::TestWithParam<SortCase>
{ };

TEST_P(SortCases, RewritesAndAgainChangesNothing)
{
    verifySort(GetParam().expected, GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(SortUsesBlock, SortCases, testing::ValuesIn(sortCases), CaseName());

// Texts without a clause, or whose clause names no unit with its path, are left alone.
TEST(SortUsesBlock, LeavesTextWithoutProjectUnitsAlone)
{
    const struct
    {
        const char *text;
        SortReport::Outcome outcome;
    } cases[] = {
        { "", SortReport::Outcome::NoClause },
        { "program X;\n{ uses A in 'a.pas'; }\nbegin\nend.", SortReport::Outcome::NoClause },
        { "program X;\nuses\n  A in 'a.pas',\n  B in 'b.pas'", SortReport::Outcome::NoClause },
        { "program X;\n\nuses Forms;\n\n{$R *.res}\n\nbegin\nend.",
          SortReport::Outcome::NoUnitLines },
        { "uses A in 'a.pas';\n\n{$R *.res}", SortReport::Outcome::NoUnitLines },
        { "uses\n  Forms;\n  A in 'a.pas',\n\n{$R *.res}", SortReport::Outcome::NoUnitLines },
    };
    for (const auto &c : cases) {
        SortReport report;
        EXPECT_EQ(sorted(crlf(c.text), &report), crlf(c.text));
        EXPECT_EQ(report.outcome, c.outcome) << c.text;
        EXPECT_FALSE(report.changed);
    }
}

TEST(SortUsesBlock, ReportsTheBlockItsFixedLinesAndWhetherTheTextChanged)
{
    SortReport report;
    const std::u16string once = sorted(crlf("uses\n  B in 'b.pas',\n  {$IFDEF X}\n  A in 'a.pas',\n"
                                            "  {$ENDIF}\n  C in 'c.pas';\n\n\n{$R *.res}"),
                                       &report);
    EXPECT_EQ(report.outcome, SortReport::Outcome::Processed);
    EXPECT_TRUE(report.changed);
    EXPECT_EQ(report.first, 1);
    EXPECT_EQ(report.last, 5);
    EXPECT_EQ(report.fixedLines, (std::vector<std::ptrdiff_t>{ 2, 4 }));
    EXPECT_EQ(report.customerModules, 3);
    EXPECT_TRUE(report.directiveFound);
    EXPECT_EQ(report.removedLines, 1);
    sorted(once, &report);
    EXPECT_FALSE(report.changed);
}

TEST(SortUsesBlock, CountsAPackagesModulesWithoutASummary)
{
    SortReport report;
    sorted(crlf("package P;\ncontains\n  B in 'Base\\B.pas',\n  A in 'A.pas';\n\n{$R *.res}"),
           &report);
    EXPECT_EQ(report.outcome, SortReport::Outcome::Processed);
    EXPECT_EQ(report.customerModules, 1);
    EXPECT_EQ(report.baseModules, 1);
    EXPECT_EQ(report.summaryAt, -1);
    EXPECT_EQ(report.removedLines, 0);

    sorted(crlf("package P;\nrequires rtl;\nuses\n  A in 'A.pas';\nend."), &report);
    EXPECT_EQ(report.outcome, SortReport::Outcome::NoClause);
}

// Names given for one run are kept first too, in any letter case; the list itself is untouched.
TEST(SortUsesBlock, KeepsNamesGivenForOneRunFirst)
{
    const std::u16string input =
            crlf("uses\n  MyAlloc in 'Z\\MyAlloc.pas',\n  A in 'A.pas';\n\n{$R *.res}");
    ProjectText text(input);
    SortUsesBlock(text, SortOptions{ { u"Other", u"MYALLOC" } });
    EXPECT_EQ(text.text(),
              crlf("uses\n  MyAlloc in 'Z\\MyAlloc.pas',\n  A       in 'A.pas';\n"
                   "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}"));
    EXPECT_EQ(sorted(input),
              crlf("uses\n  A       in 'A.pas',\n  MyAlloc in 'Z\\MyAlloc.pas';\n"
                   "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}"));
}

// Each memory manager the program knows stays first in any letter case; a name that only
// starts like one is sorted.
TEST(SortUsesBlock, KeepsEachKnownMemoryManagerFirst)
{
    for (const char *name : { "ShareMem", "SIMPLESHAREMEM", "fastmm4", "FastMM5", "scalemm2",
                              "BrainMM", "Mormot.Core.FPCX64MM" }) {
        const std::string input =
                std::string("uses\n  ") + name + " in 'Z\\M.pas',\n  A in 'A.pas';\n\n{$R *.res}";
        ProjectText text(crlf(input.c_str()));
        SortUsesBlock(text);
        EXPECT_TRUE(text.line(1).starts_with(u"  " + utf::fromUtf8(name))) << name;
    }
    EXPECT_EQ(sorted(crlf("uses\n  ShareMemX in 'Z\\M.pas',\n  A in 'A.pas';\n\n{$R *.res}")),
              crlf("uses\n  A         in 'A.pas',\n  ShareMemX in 'Z\\M.pas';\n"
                   "{ Total: 2 customer modules, 0 base modules }\n{$R *.res}"));
}

// A long name pads every other unit line to its column, so the rewritten lines outweigh the text
// they replace many times over; lines already padded stay as they are.
TEST(SortUsesBlock, PadsEveryLineToALongName)
{
    const std::u16string name(5000, u'N');
    const auto unitLine = [&](const char *unit, bool padded, const char16_t *separator) {
        const std::u16string head = u"  " + utf::fromUtf8(unit);
        const std::u16string padding(padded ? name.size() + 3 - head.size() : 1, u' ');
        std::u16string line = head;
        line += padding;
        line += u"in '";
        line += utf::fromUtf8(unit);
        line += u".pas'";
        line += separator;
        line += u"\r\n";
        return line;
    };
    std::u16string input = u"uses\r\n  " + name + u" in 'A.pas',\r\n";
    std::u16string expected = input;
    for (int i = 10; i < 30; ++i) {
        const std::string unit = "B" + std::to_string(i);
        input += unitLine(unit.c_str(), false, u",");
        expected += unitLine(unit.c_str(), true, u",");
    }
    for (const char *unit : { "C0", "C1", "C2" }) {
        const char16_t *separator = std::string_view(unit) == "C2" ? u";" : u",";
        input += unitLine(unit, true, separator);
        expected += unitLine(unit, true, separator);
    }
    input += u"\r\n{$R *.res}";
    expected += u"{ Total: 24 customer modules, 0 base modules }\r\n{$R *.res}";
    EXPECT_EQ(sorted(input), expected);
}

// A long name pads every other unit line to its column, so a text within the capacity can
// have a result beyond it: such a result is never made, one that just fits is.
TEST(SortUsesBlock, MakesAResultUpToTheCapacityAndNoLonger)
{
    std::u16string input = u"uses\r\n  " + std::u16string(40, u'N') + u" in 'N.pas',\r\n";
    for (int i = 0; i < 5; ++i)
        input += u"  U" + utf::fromUtf8(std::to_string(i)) + u" in 'U.pas',\r\n";
    input += u"  Z in 'Z.pas';\r\n\r\n{$R *.res}";
    ProjectText fits(input);
    ASSERT_EQ(SortUsesBlock(fits).outcome, SortReport::Outcome::Processed);
    const std::ptrdiff_t length = std::ptrdiff_t(fits.text().size());
    ASSERT_GT(length, std::ptrdiff_t(input.size()));

    ProjectText exactly(input);
    EXPECT_EQ(SortUsesBlock(exactly, SortOptions{ .keepFirst = {}, .capacity = length }).outcome,
              SortReport::Outcome::Processed);
    EXPECT_EQ(exactly, fits);

    ProjectText tooLong(input);
    const SortReport report =
            SortUsesBlock(tooLong, SortOptions{ .keepFirst = {}, .capacity = length - 1 });
    EXPECT_EQ(report.outcome, SortReport::Outcome::TooLarge);
    EXPECT_FALSE(report.changed);
    EXPECT_EQ(tooLong.text(), input);

    EXPECT_EQ(SortOptions{}.capacity, MemoCapacity); // the editor's, unless asked otherwise
}

// Random well-formed project texts, rewritten by the fast sorter and by the reference rewrite
// (a blank gap, a directive further down): they must agree to the code unit.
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
            std::u16string line = u"  " + std::u16string(pick(names));
            if (random() % 10 == 0) // no .pas: an empty key
                line += u" in '" + path + u".inc'";
            else
                line += u" in '" + path + u".pas'" + pick(tails);
            line += u == units - 1 ? u";" : u",";
            lines.push_back(line);
        }
        for (int gap = 1 + int(random() % 3); gap > 0; --gap)
            lines.push_back(gap == 1 ? u"" : u"  ");
        lines.insert(lines.end(), { u"{$R *.res}", u"", u"begin", u"end." });

        ProjectText fast(join(lines, u"\r\n")), literal(join(lines, u"\r\n"));
        SortUsesBlock(fast);
        literalSortUsesBlock(literal);
        ASSERT_EQ(fast.text(), literal.text()) << "round " << round;
    }
}

// A package is told by the first word of its code, whatever comments and directives come first.
TEST(ClauseKindOf, PackagesBeginWithTheWordPackage)
{
    const struct
    {
        const char *text;
        objpascal::ClauseKind kind;
    } cases[] = {
        { "package Tools;\n\nrequires\n  rtl;\n\ncontains\n  A in 'A.pas';\n\nend.",
          objpascal::ClauseKind::Contains },
        { "{ package X }\n// licence\n(* more *) {$IFDEF A}\n  PACKAGE Tools;",
          objpascal::ClauseKind::Contains },
        { "{$R *.res}PackAge Tools;", objpascal::ClauseKind::Contains },
        { "program Tools;\n\nuses package;", objpascal::ClauseKind::Uses },
        { "library package;", objpascal::ClauseKind::Uses },
        { "packages Tools;", objpascal::ClauseKind::Uses },
        { "package.Tools;", objpascal::ClauseKind::Uses },
        { "'package' Tools;", objpascal::ClauseKind::Uses },
        { "{ package }", objpascal::ClauseKind::Uses },
        { "", objpascal::ClauseKind::Uses },
    };
    for (const auto &c : cases)
        EXPECT_EQ(objpascal::clauseKindOf(ProjectText(crlf(c.text))), c.kind) << c.text;
}

// Every `Name in 'path'` of the clause in code, whatever line it stands on.
TEST(ClauseEntries, AreTheNamedPathsOfTheClauseInCode)
{
    const ProjectText program(
            crlf("program P;\n{ uses X in 'x.pas'; }\nuses Main in 'Main.pas',\n  Forms,\n"
                 "  Vcl.Grid in 'Lib\\Vcl.Grid.pas' {GridFM}, Two in 'Two.pas',\n"
                 "  // Old in 'Old.pas',\n  {$IFDEF DEBUG} Trace IN 'Debug\\Trace.pas', {$ENDIF}\n"
                 "  { a (* b *) } Split in\n    'Split.pas',\n  Quoted in 'It''s.pas' (* c *);\n"
                 "  After in 'After.pas';\nbegin\nend."));
    const std::vector<objpascal::ClauseEntry> entries = objpascal::clauseEntries(program);
    const std::vector<std::tuple<std::size_t, std::u16string, std::u16string>> expected{
        { 2, u"Main", u"Main.pas" },   { 4, u"Vcl.Grid", u"Lib\\Vcl.Grid.pas" },
        { 4, u"Two", u"Two.pas" },     { 6, u"Trace", u"Debug\\Trace.pas" },
        { 8, u"Split", u"Split.pas" }, { 9, u"Quoted", u"It''s.pas" },
    };
    std::vector<std::tuple<std::size_t, std::u16string, std::u16string>> actual;
    actual.reserve(entries.size());
    for (const objpascal::ClauseEntry &entry : entries)
        actual.emplace_back(entry.line, entry.name, entry.path);
    EXPECT_EQ(actual, expected);

    const ProjectText package(crlf("package P;\nrequires\n  rtl;\n// contains A in 'a.pas';\n"
                                   "CONTAINS\n  B in 'b.pas',\n  C in 'c.pas';\nend."));
    const std::vector<objpascal::ClauseEntry> packaged = objpascal::clauseEntries(package);
    ASSERT_EQ(packaged.size(), 2U);
    EXPECT_EQ(packaged[0].line, 5U);
    EXPECT_EQ(packaged[1].name, u"C");

    EXPECT_TRUE(objpascal::clauseEntries(ProjectText(crlf("uses A in 'a.pas'"))).empty());
    EXPECT_TRUE(
            objpascal::clauseEntries(ProjectText(crlf("package P;\nuses A in 'a.pas';"))).empty());
}

// A path is one literal: quoted strings and character codes side by side read as the one
// string they join; anything else after the first part leaves the path unread ("joined").
TEST(ClauseEntries, ReadAPathJoinedWithCharacterCodesAsOneString)
{
    const struct
    {
        const char *units;
        const char16_t *literal;
        const char16_t *value; // when read
        bool composed;
        bool joined = false;
    } cases[] = {
        { "X in 'Old'#39'.pas'", u"'Old'#39'.pas'", u"Old'.pas", true },
        { "X in #$41'.pas' {Form}", u"#$41'.pas'", u"A.pas", true },
        { "X in 'a'#39#39'b.pas'", u"'a'#39#39'b.pas'", u"a''b.pas", true },
        { "X in 'sub\\'#$6C#$6F'.pas'", u"'sub\\'#$6C#$6F'.pas'", u"sub\\lo.pas", true },
        { "X in 'It''s.pas'", u"'It''s.pas'", u"It's.pas", false },
        { "X in 'a' #39'.pas'", u"'a'", u"a", false, true },
        { "X in 'a'#'.pas'", u"'a'", u"a", false, true },
        { "X in 'a'#65536'.pas'", u"'a'", u"a", false, true },
        { "X in 'a'^M", u"'a'", u"a", false, true },
        { "X in 'lib\\' + D + '\\x.pas'", u"'lib\\'", u"lib\\", false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.units);
        // The entry after it on the line is read as ever.
        const ProjectText text(crlf(
                (std::string("uses\n  ") + c.units + ", Y in 'y'#$2E'pas';\nbegin\nend.").c_str()));
        const objpascal::ClauseReading reading = objpascal::readClause(text);
        ASSERT_EQ(reading.entries.size(), 2U);
        const objpascal::ClauseEntry &entry = reading.entries[0];
        EXPECT_EQ(entry.literal, c.literal);
        EXPECT_EQ(entry.column, 7U);
        EXPECT_EQ(objpascal::literalValue(entry.literal), c.value);
        EXPECT_EQ(entry.composed, c.composed);
        EXPECT_EQ(entry.path, c.composed ? u"" : entry.literal.substr(1, entry.literal.size() - 2));
        EXPECT_EQ(entry.joined, c.joined);
        EXPECT_EQ(reading.entries[1].name, u"Y");
        EXPECT_EQ(objpascal::literalValue(reading.entries[1].literal), u"y.pas");
        EXPECT_FALSE(reading.trouble);
    }
}

// A clause whose keyword is there but that cannot be read to its end says what is open, and
// where: the comment or directive left open, the first string its line ends inside (which
// took the ";" with it), or the keyword without a ";" after it. The rewrite leaves such a
// text as it was.
TEST(ClauseTrouble, NamesWhatIsOpenWhereTheReadingStops)
{
    using Kind = objpascal::ClauseTrouble::Kind;
    const struct
    {
        const char *text;
        std::optional<std::pair<Kind, std::size_t>> trouble; // for the rewrite and the reading
        std::size_t entries = 0; // the entries read
    } cases[] = {
        { "program X;\nuses\n  A in 'a.pas', { A's form\n  B in 'b.pas';\nbegin\nend.",
          std::pair{ Kind::Comment, 2U } },
        // The comment open at the end opens on a line that closes another.
        { "uses\n  A in 'a.pas', { one\n  } B in 'b.pas' (* two\n  C in 'c.pas';",
          std::pair{ Kind::Comment, 2U } },
        { "uses\n  {$IFDEF X\n  A in 'a.pas';", std::pair{ Kind::Directive, 1U } },
        { "uses\n  A in 'a.pas',\n  B in 'b.pas;\n", std::pair{ Kind::String, 2U } },
        { "program X;\n\nuses\n  A in 'a.pas',\n  B in 'b.pas'\n\nbegin\nend.",
          std::pair{ Kind::NoEnd, 2U } },
        { "package P;\ncontains\n  A in 'a.pas'\nend.", std::pair{ Kind::NoEnd, 1U } },
        { "program X;\nbegin\nend.", std::nullopt },
        { "{ uses A in 'a.pas';", std::nullopt },
        { "uses A in 'a.pas';", std::nullopt, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const ProjectText text(crlf(c.text));
        const objpascal::ClauseReading reading = objpascal::readClause(text);
        EXPECT_EQ(reading.entries.size(), c.entries);
        ASSERT_EQ(reading.trouble.has_value(), c.trouble.has_value());
        if (c.trouble) {
            EXPECT_EQ(reading.trouble->kind, c.trouble->first);
            EXPECT_EQ(reading.trouble->line, c.trouble->second);
        }
        SortReport report;
        EXPECT_EQ(sorted(crlf(c.text), &report), crlf(c.text));
        EXPECT_EQ(report.unreadable.has_value(), c.trouble.has_value());
        if (c.trouble) {
            EXPECT_EQ(report.outcome, SortReport::Outcome::NoClause);
        }
    }

    // A string that its line ends inside, in a clause that a later ";" still ends: the reading
    // says so, and the entries after it are read; the rewrite goes on as ever.
    const ProjectText text(crlf("uses\n  A in 'a.pas;\n  B in 'b.pas';\nbegin\n  Run;\nend."));
    const objpascal::ClauseReading reading = objpascal::readClause(text);
    ASSERT_TRUE(reading.trouble);
    EXPECT_EQ(reading.trouble->kind, Kind::String);
    EXPECT_EQ(reading.trouble->line, 1U);
    ASSERT_EQ(reading.entries.size(), 1U);
    EXPECT_EQ(reading.entries[0].name, u"B");
    SortReport report;
    sorted(text.text(), &report);
    EXPECT_FALSE(report.unreadable);
}
