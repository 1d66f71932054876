// The rules of lint over a disk in memory: what is found, at what level, on which line, and how
// often the disk is read.

#include "common/projecttext.h"
#include "files/printedname.h"
#include "files/walk.h"
#include "lint/dproj.h"
#include "lint/lint.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "tests/memorydisk.h"
#include "tests/namedcase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A repository at /repo with the project file /repo/src/App/App.dpr.
class LintRules : public testing::Test
{
protected:
    void SetUp() override { disk.folder("/repo/.git"); }

    // Lints the project file holding `units` (whole lines, CR LF) in its uses clause; the
    // findings. One linter serves the whole test, as one serves a run.
    std::vector<Finding> lint(const std::string &units, LintOptions options = {})
    {
        const std::string text = "program App;\r\nuses\r\n" + units + "\r\nbegin\r\nend.\r\n";
        found.clear();
        linter.lint(project, project, ProjectText(utf::fromUtf8(text)), options);
        return found;
    }

    // Walks `folder` through the linter's cache, as a run does, expecting `count` project files,
    // and lints each as holding `units`.
    void lintEveryFileBelow(const std::string &folder, std::size_t count, const std::string &units)
    {
        const std::vector<std::string> files =
                filesOf(
                        folders, folder, [](const std::string &, const std::string &) {},
                        [](const std::string &, const std::string &) {})
                        .names;
        ASSERT_EQ(files.size(), count);
        for (const std::string &file : files) {
            project = file;
            lint(units);
        }
    }

    std::string project = "/repo/src/App/App.dpr";
    MemoryDisk disk;
    std::vector<std::string> notes, errors;
    std::vector<Finding> found;
    FolderCache folders{ disk };
    Linter linter{ folders, [this](const Finding &finding) { found.push_back(finding); },
                   [this](const std::string &file, long line, const std::string &what) {
                       notes.push_back(printedLocation(file, line) + ": " + what);
                   },
                   [this](const std::string &file, long line, const std::string &what) {
                       errors.push_back(printedLocation(file, line) + ": " + what);
                   } };
};

std::string textOf(const std::vector<Finding> &findings)
{
    std::string text;
    for (const Finding &finding : findings)
        text += textLine(finding);
    return text;
}

// Each kind of finding carries its rule and level; the checks run one after the other, yet the
// findings come in the order of the lines and, on one line, of the entries.
TEST_F(LintRules, ReportsEachFindingWithItsRuleAndLevelInLineOrder)
{
    disk.file("/repo/src/App/Main.pas");
    disk.file("/repo/lib/Moved.pas");
    disk.file("/repo/src/App/App.dproj",
              "<Project><ItemGroup>\r\n<DCCReference Include=\"Main.pas\"/>\r\n"
              "<DCCReference Include=\"Extra.pas\"/>\r\n</ItemGroup></Project>\r\n");
    const std::vector<Finding> findings =
            lint("  Main in 'main.pas',\r\n  Moved in 'Moved.pas', Gone in 'Gone.pas';",
                 { .letterCase = true });
    EXPECT_EQ(textOf(findings),
              project + ":3: letter case differs from the file: 'main.pas' (file: 'Main.pas')\n"
                      + project
                      + ":4: unit file not found: 'Moved.pas' (found: '..\\..\\lib\\Moved.pas')\n"
                      + project + ":4: not in App.dproj: 'Moved.pas'\n" + project
                      + ":4: unit file not found: 'Gone.pas'\n" + project
                      + ":4: not in App.dproj: 'Gone.pas'\n"
                      + "/repo/src/App/App.dproj:3: not in the project file: 'Extra.pas'\n");
    std::vector<std::pair<Rule, Level>> kinds;
    kinds.reserve(findings.size());
    for (const Finding &finding : findings)
        kinds.emplace_back(finding.rule, finding.level);
    EXPECT_EQ(kinds,
              (std::vector<std::pair<Rule, Level>>{ { Rule::LetterCase, Level::Warning },
                                                    { Rule::MissingFile, Level::Error },
                                                    { Rule::NotInDproj, Level::Warning },
                                                    { Rule::MissingFile, Level::Error },
                                                    { Rule::NotInDproj, Level::Warning },
                                                    { Rule::NotInProjectFile, Level::Warning } }));
    EXPECT_EQ(notes, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// A case of what a path finds: the files below /repo, the lines of App.dpr's uses clause, and
// the findings and notes (line 3 is the clause's first) with the letter case checked.
struct PathCase : NamedCase
{
    std::vector<const char *> files;
    const char *units;
    const char *findings; // "LINE: message" lines
    const char *notes = "";
};

class LintPaths : public LintRules, public testing::WithParamInterface<PathCase>
{ };

const PathCase pathCases[] = {
    { "ExtensionLessPathFindsItsPas",
      { "/repo/src/App/base/uhelper.pas" },
      "  uhelper in 'base\\uhelper';",
      "" },
    { "ExtensionLessPathFindsItsPp", { "/repo/src/App/x.pp" }, "  x in 'x';", "" },
    { "PathAsWrittenComesFirst",
      { "/repo/src/App/x", "/repo/src/App/x.pas" },
      "  x in 'X';",
      "3: letter case differs from the file: 'X' (file: 'x')\n" },
    { "DottedNameFindsItsPas",
      { "/repo/src/App/src/mormot.core.base.pas" },
      "  mormot.core.base in 'src\\mormot.core.base';",
      "" },
    { "LetterCaseIsComparedWithoutTheExtensionAdded",
      { "/repo/src/App/Base/UHelper.PAS" },
      "  uhelper in 'base\\uhelper';",
      "3: letter case differs from the file: 'base\\uhelper' (file: 'Base\\UHelper')\n" },
    { "HintSearchesTheNamesWithExtensionsAdded",
      { "/repo/run/JvgQPrintPreview.pas" },
      "  JvgQPrintPreview in '..\\run\\JvgQPrintPreview';",
      "3: unit file not found: '..\\run\\JvgQPrintPreview' (found: "
      "'..\\..\\run\\JvgQPrintPreview.pas')\n" },
    { "NoHintWhenTheNamesFindTwoFiles",
      { "/repo/lib/X.pas", "/repo/lib/X.pp" },
      "  X in 'X';",
      "3: unit file not found: 'X'\n" },
    { "NoHintNamingAControlCharacter",
      { "/repo/lib/a\nb/X.pas" },
      "  X in 'X.pas';",
      "3: unit file not found: 'X.pas'\n" },
    // The path is the string the literal joins, not its first part: the file of an apostrophe
    // beside it, and a file of the first part's name elsewhere, take nothing from it.
    { "CharacterCodesJoinTheOnePath",
      { "/repo/src/App/Old'.pas", "/repo/src/App/sub/Old.pas", "/repo/src/App/A.pas" },
      "  Old in 'Old'#39'.pas',\r\n  A in #$61'.pas',\r\n  Gone in 'Gone'#39'.pas';",
      "4: letter case differs from the file: #$61'.pas' (file: 'A.pas')\n"
      "5: unit file not found: 'Gone'#39'.pas'\n" },
    { "PathBuiltFromStringsIsNotChecked",
      {},
      "  avcodec in 'lib\\' + FFMPEG_DIR + '\\avcodec.pas',\r\n"
      "  avutil in 'lib\\'\r\n   + FFMPEG_DIR + '\\avutil.pas';",
      "",
      "/repo/src/App/App.dpr:3: a path built from more than one string is not checked: 'lib\\' "
      "+ ...\n"
      "/repo/src/App/App.dpr:4: a path built from more than one string is not checked: 'lib\\' "
      "+ ...\n" },
};

TEST_P(LintPaths, FindsWhatTheCompilersFind)
{
    const PathCase &c = GetParam();
    for (const char *file : c.files)
        disk.file(file);
    std::string findings;
    for (const Finding &finding : lint(c.units, { .letterCase = true, .verbose = true }))
        findings += std::to_string(finding.line) + ": " + utf::toUtf8(finding.message) + "\n";
    EXPECT_EQ(findings, c.findings);
    std::string said;
    for (const std::string &note : notes)
        said += note + "\n";
    EXPECT_EQ(said, c.notes);
}

INSTANTIATE_TEST_SUITE_P(Table, LintPaths, testing::ValuesIn(pathCases), CaseName());

// A fix of the unit paths of a uses clause: the files on the disk, the clause's lines before and
// after, and the notes on what was left.
struct FixCase : NamedCase
{
    std::vector<const char *> files;
    const char *units;
    const char *fixed;
    const char *notes = "";
    bool asciiOnly = false; // the file's encoding holds ASCII alone
};

class FixPaths : public LintRules, public testing::WithParamInterface<FixCase>
{
protected:
    // Fixes the paths of the project file holding `units`; its clause's lines after.
    std::string fix(const std::string &units, bool asciiOnly, bool &changed)
    {
        const std::string head = "program App;\r\nuses\r\n", tail = "\r\nbegin\r\nend.\r\n";
        ProjectText text(utf::fromUtf8(head + units + tail));
        changed = linter.fixPaths(project, project, text, [&](std::u16string_view path) {
            return !asciiOnly
                    || std::all_of(path.begin(), path.end(), [](char16_t c) { return c < 0x80; });
        });
        const std::string all = utf::toUtf8(text.text());
        return all.substr(head.size(), all.size() - head.size() - tail.size());
    }
};

const FixCase fixCases[] = {
    { "MissingFileGetsTheOneFound",
      { "/repo/lib/Moved.pas" },
      "  Moved in 'Old\\Moved.pas';",
      "  Moved in '..\\..\\lib\\Moved.pas';" },
    { "LetterCaseGetsTheDiskSpellingWithTheSeparatorsAsWritten",
      { "/repo/src/App/Forms/Main.pas" },
      "  Main in 'forms/main.PAS';",
      "  Main in 'Forms/Main.pas';" },
    { "ExtensionLessPathStaysWithoutExtension",
      { "/repo/src/App/Base/UHelper.pas" },
      "  uhelper in 'base\\uhelper';",
      "  uhelper in 'Base\\UHelper';" },
    { "OnlyTheStringChanges",
      { "/repo/src/App/Main.pas" },
      "  Main {MainForm} in{x} 'main.pas' (* y *), // main.pas\r\n  Other in 'Other.pas' ;",
      "  Main {MainForm} in{x} 'Main.pas' (* y *), // main.pas\r\n  Other in 'Other.pas' ;",
      "/repo/src/App/App.dpr:4: path not fixed: unit file not found, and no single file of its "
      "name under the project's root: 'Other.pas'\n" },
    { "DoubledApostropheStaysDoubled",
      { "/repo/lib/O'Neil.pas" },
      "  Quote in 'o''neil.pas';",
      "  Quote in '..\\..\\lib\\O''Neil.pas';" },
    { "EveryEntryOfALineIsFixed",
      { "/repo/lib/deep/er/A.pas", "/repo/src/App/B.pas" },
      "  A in 'a.pas', B in 'b.pas';",
      "  A in '..\\..\\lib\\deep\\er\\A.pas', B in 'B.pas';" },
    { "NoSingleCandidateIsLeft",
      { "/repo/lib/X.pas", "/repo/lib/X.pp" },
      "  X in 'X';",
      "  X in 'X';",
      "/repo/src/App/App.dpr:3: path not fixed: unit file not found, and no single file of its "
      "name under the project's root: 'X'\n" },
    { "OneFileWithAControlCharacterInItsFolderIsNotOffered",
      { "/repo/lib/a\x01/Moved.pas" },
      "  Moved in 'Old\\Moved.pas';",
      "  Moved in 'Old\\Moved.pas';",
      "/repo/src/App/App.dpr:3: path not fixed: unit file not found, and the one file of its "
      "name under the project's root has a control character in its path, which is never "
      "written into a unit path: 'Old\\Moved.pas'\n" },
    { "OneOfferedBesideOneWithAControlCharacterIsTheFix",
      { "/repo/lib/a\x01/Moved.pas", "/repo/lib/Moved.pas" },
      "  Moved in 'Old\\Moved.pas';",
      "  Moved in '..\\..\\lib\\Moved.pas';" },
    { "PathsThatCannotBeCheckedAreLeft",
      { "/repo/lib/avcodec.pas", "/repo/lib/Abs.pas", "/repo/lib/Var.pas" },
      "  avcodec in 'lib\\' + DIR + '\\avcodec.pas',\r\n  Abs in '\\lib\\abs.pas',\r\n"
      "  Var in '$(LIB)\\var.pas';",
      "  avcodec in 'lib\\' + DIR + '\\avcodec.pas',\r\n  Abs in '\\lib\\abs.pas',\r\n"
      "  Var in '$(LIB)\\var.pas';",
      "/repo/src/App/App.dpr:3: path not fixed: a path built from more than one string is not "
      "checked: 'lib\\' + ...\n"
      "/repo/src/App/App.dpr:4: path not fixed: an absolute path is not checked: "
      "'\\lib\\abs.pas'\n"
      "/repo/src/App/App.dpr:5: path not fixed: a path holding $( is not checked: "
      "'$(LIB)\\var.pas'\n" },
    // A correct path joined with character codes is not broken; one with a fix is left
    // with a note naming the fix, since only a plain string's text is rewritten.
    { "PathJoinedWithCharacterCodesIsLeft",
      { "/repo/src/App/Old'.pas", "/repo/src/App/sub/Old.pas", "/repo/lib/Moved'.pas" },
      "  Old in 'Old'#39'.pas',\r\n  Moved in 'Moved'#39'.pas';",
      "  Old in 'Old'#39'.pas',\r\n  Moved in 'Moved'#39'.pas';",
      "/repo/src/App/App.dpr:4: path not fixed: a path joined from strings and character codes "
      "is not rewritten (it would be '..\\..\\lib\\Moved''.pas'): 'Moved'#39'.pas'\n" },
    { "NewPathTheEncodingCannotHoldIsLeft",
      { "/repo/lib/\xc3\x9c"
        "bung.pas" },
      "  Ubung in '\xc3\xbc"
      "bung.pas';",
      "  Ubung in '\xc3\xbc"
      "bung.pas';",
      "/repo/src/App/App.dpr:3: path not fixed: the file's encoding cannot hold the path "
      "found, '..\\..\\lib\\\xc3\x9c"
      "bung.pas': '\xc3\xbc"
      "bung.pas'\n",
      true },
};

// The fixes are those lint names; a second run changes nothing, and lint then finds nothing
// that was fixed.
TEST_P(FixPaths, WritesThePathsLintFinds)
{
    const FixCase &c = GetParam();
    for (const char *file : c.files)
        disk.file(file);
    bool changed = false;
    const std::string fixed = fix(c.units, c.asciiOnly, changed);
    EXPECT_EQ(fixed, c.fixed);
    EXPECT_EQ(changed, fixed != c.units);
    std::string said;
    for (const std::string &note : notes)
        said += note + "\n";
    EXPECT_EQ(said, c.notes);
    EXPECT_EQ(fix(fixed, c.asciiOnly, changed), fixed);
    EXPECT_FALSE(changed);
    if (!c.asciiOnly && fixed != c.units) {
        for (const Finding &finding : lint(fixed, { .letterCase = true }))
            EXPECT_NE(finding.rule, Rule::LetterCase) << textLine(finding);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FixPaths, testing::ValuesIn(fixCases), CaseName());

// The .dproj is compared by the files both sides lead to, each from its own folder: two
// spellings of one file agree, paths that lead nowhere are compared by their spelling, and a
// path built from strings is taken as the .dproj's unit of its name.
TEST_F(LintRules, ComparesTheDprojByFile)
{
    project = "/repo/serv/ServBook.dpr";
    disk.file("/repo/serv/ServBookMain.pas");
    disk.file("/repo/serv/ServBook.dproj",
              "<Project><ItemGroup>\r\n<DCCReference Include=\"ServBookMain.pas\"/>\r\n"
              "<DCCReference Include=\"gone\\Lost.pas\"/>\r\n"
              "<DCCReference Include=\"lib\\ffmpeg\\avcodec.pas\"/>\r\n"
              "<DCCReference Include=\"Extra.pas\"/>\r\n</ItemGroup></Project>\r\n");
    EXPECT_EQ(textOf(lint("  ServBookMain in '..\\serv\\ServBookMain.pas',\r\n"
                          "  Lost in 'Gone/LOST.pas',\r\n"
                          "  avcodec in 'lib\\' + FFMPEG_DIR + '\\avcodec.pas';")),
              project + ":4: unit file not found: 'Gone/LOST.pas'\n"
                      + "/repo/serv/ServBook.dproj:5: not in the project file: 'Extra.pas'\n");
}

// A link and the file it leads to are one file, whichever side names which: a link to a file,
// and a path through a link to a folder.
TEST_F(LintRules, ComparesTheDprojByTheFileAfterLinks)
{
    project = "/repo/serv/App.dpr";
    disk.file("/repo/other/Lnk.pas");
    disk.file("/repo/other/Deep.pas");
    disk.link("/repo/serv/Link.pas", "../other/Lnk.pas");
    disk.link("/repo/serv/lib", "/repo/other");
    disk.file("/repo/serv/App.dproj",
              "<Project><ItemGroup>\r\n<DCCReference Include=\"..\\other\\Lnk.pas\"/>\r\n"
              "<DCCReference Include=\"..\\other\\Deep.pas\"/>\r\n"
              "<DCCReference Include=\"lib\\Lnk.pas\"/>\r\n</ItemGroup></Project>\r\n");
    EXPECT_EQ(textOf(lint("  Lnk in 'Link.pas',\r\n  Deep in 'lib\\Deep.pas';")), "");
}

// The .dproj's values are read with MSBuild's escapes, "%27" an apostrophe, "%3B" a ";", "%24"
// a "$"; a finding shows the value as the .dproj writes it.
TEST_F(LintRules, ReadsMSBuildEscapesInTheDproj)
{
    disk.file("/repo/src/App/O'Brien.pas");
    disk.file("/repo/src/App/A;B.pas");
    disk.file("/repo/src/App/App.dproj",
              "<Project><ItemGroup>\r\n<DCCReference Include=\"O%27Brien.pas\"/>\r\n"
              "<DCCReference Include=\"A%3bB.pas\"/>\r\n"
              "<DCCReference Include=\"Cost%24.pas\"/>\r\n"
              "<DCCReference Include=\"100%.pas\"/>\r\n</ItemGroup></Project>\r\n");
    EXPECT_EQ(textOf(lint("  OBrien in 'O''Brien.pas',\r\n  AB in 'A;B.pas',\r\n"
                          "  Cost in 'Cost$.pas';")),
              project + ":5: unit file not found: 'Cost$.pas'\n"
                      + "/repo/src/App/App.dproj:5: not in the project file: '100%.pas'\n");
    EXPECT_EQ(msbuildUnescaped(u"%41%2f%2F%zz%4%"), u"A//%zz%4%");
}

// A clause that cannot be read to its end is an error at the line where the reading stops,
// naming what is open, among the findings of the entries read.
TEST_F(LintRules, ReportsAClauseItCannotRead)
{
    const struct
    {
        const char *units;
        const char *findings;
    } cases[] = {
        { "  Gone in 'Gone.pas', { Gone's form\r\n  B in 'b.pas';",
          "3: the uses clause cannot be read: the comment opened on line 3 is not closed\n" },
        { "  {$IFDEF DEBUG\r\n  B in 'b.pas';",
          "3: the uses clause cannot be read: the directive opened on line 3 is not closed\n" },
        { "  Gone in 'Gone.pas'",
          "2: the uses clause cannot be read: no ; ends it before the end of the file\n" },
        { "  Gone in 'Gone.pas;",
          "3: the uses clause cannot be read: the string opened on line 3 is not closed on its "
          "line\n" },
        // A later ";" ends the clause: the entries around the string are still checked.
        { "  Gone in 'Gone.pas', A in 'a.pas;\r\n  Lost in 'Lost.pas';",
          "3: unit file not found: 'Gone.pas'\n"
          "3: the uses clause cannot be read: the string opened on line 3 is not closed on its "
          "line\n"
          "4: unit file not found: 'Lost.pas'\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.units);
        std::string findings;
        for (const Finding &finding : lint(c.units)) {
            findings += std::to_string(finding.line) + ": " + utf::toUtf8(finding.message) + "\n";
            EXPECT_EQ(finding.level, Level::Error);
        }
        EXPECT_EQ(findings, c.findings);
        EXPECT_TRUE(linter.foundAny());
    }
}

// A .dproj that cannot be read is said once, however many project files stand beside it.
TEST_F(LintRules, SaysABrokenDprojOnce)
{
    disk.file("/repo/src/App/App.dproj", "<Project>\r\n<ItemGroup>\r\n");
    disk.file("/repo/src/App/App.dpk", "package App;\r\n\r\nend.\r\n");
    lint("  Main in 'Main.pas';");
    project = "/repo/src/App/App.dpk";
    lint("");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("/repo/src/App/App.dproj: line ")) << errors[0];
}

// A .dproj past the size limit is refused as too large, naming the limit, not read in part and
// taken for broken XML; one at the limit is read.
TEST_F(LintRules, RefusesADprojPastTheLimitAndNamesIt)
{
    const std::string dproj =
            "<Project><ItemGroup><DCCReference Include=\"Main.pas\"/></ItemGroup></Project>";
    disk.file("/repo/src/App/Main.pas");
    disk.file("/repo/src/App/App.dproj", dproj);
    LintOptions options;
    options.maxDprojBytes = dproj.size();
    EXPECT_EQ(textOf(lint("  Main in 'Main.pas';", options)), "");
    EXPECT_EQ(errors, std::vector<std::string>{});

    disk.file("/repo/src/App/App.dproj", dproj + "\r\n");
    lint("  Main in 'Main.pas';", options);
    EXPECT_EQ(errors,
              std::vector<std::string>{ "/repo/src/App/App.dproj: Cannot read file \""
                                        + platform::fullPath("/repo/src/App/App.dproj")
                                        + "\". The file is too large: lint reads a .dproj of at "
                                          "most "
                                        + std::to_string(dproj.size()) + " bytes" });
}

// A run reads each folder once, however many project files it holds and however many
// questions lint asks about it: the walk, the .dproj beside each file, the paths, the hints,
// the root.
TEST_F(LintRules, ReadsEachFolderOnce)
{
    for (const char *name : { "A", "B", "C" }) {
        disk.file("/repo/src/App/" + std::string(name) + ".dpr");
        disk.file("/repo/src/App/" + std::string(name) + ".dproj",
                  "<Project><ItemGroup><DCCReference Include=\"Main.pas\"/></ItemGroup></Project>");
    }
    disk.file("/repo/src/App/Main.pas");
    disk.file("/repo/lib/deep/Moved.pas");
    lintEveryFileBelow("/repo", 3, "  Main in 'main.pas',\r\n  Moved in 'Moved.pas';");
    for (const auto &[folder, times] : disk.listings())
        EXPECT_EQ(times, 1) << folder;
    EXPECT_EQ(disk.listings().size(), 5u); // /repo, its .git not walked, src, App, lib, deep
    // The root's .git is seen in its listing: only the folder named is asked about.
    EXPECT_EQ(disk.kindsAsked(), 1);
}

// A listing says what each name is, so a walk and lint over a tree ask the disk nothing more
// of a file they do not read: one listing per folder, one look at the folder named, and a
// resolution of a walk's start and of each link to a file. On Windows each further question
// would cost a call to the system per file.
TEST_F(LintRules, AsksNothingOfAFileThatTheListingAnswered)
{
    const std::string dproj =
            "<Project><ItemGroup><DCCReference Include=\"U0.pas\"/></ItemGroup></Project>";
    for (const char *folder : { "F0", "F1", "F2" }) {
        for (const char *name : { "P0", "P1", "P2", "P3" }) {
            const std::string at = "/repo/src/" + std::string(folder) + "/" + name;
            disk.file(at + ".dpr");
            disk.file(at + ".pas");
            disk.file(at + ".dfm");
        }
    }
    disk.file("/repo/src/F0/P0.dproj", dproj);
    disk.link("/repo/src/F1/Linked.dpr", "/repo/src/F0/P0.dpr");
    disk.link("/repo/src/F2/Shared", "/repo/src/F0");
    // Linked.dpr is P0.dpr again, worked on once under its own name.
    lintEveryFileBelow("/repo", 12,
                       "  P0 in 'P0.pas',\r\n  P1 in '..\\F0\\p1.pas',\r\n  Gone in 'Gone.pas';");
    EXPECT_EQ(disk.listings().size(), 5u); // /repo, src, F0, F1, F2
    EXPECT_EQ(disk.kindsAsked(), 1); // "/repo"
    // The walk's start and Linked.dpr; for the hint on Gone.pas the root, and Linked.dpr again.
    // A link to a folder is never followed, so never resolved.
    EXPECT_EQ(disk.resolves(), 4);
    EXPECT_EQ(disk.reads(), 1); // P0.dproj
}

// Names are printed as they are unless they would break a line, be misread or be acted on by a
// terminal (an escape sequence, C1's single-character CSI); then quoted as git quotes paths.
TEST(PrintedName, QuotesWhatWouldBreakALineAsGitDoes)
{
    const bool backslashSeparates = std::filesystem::path::preferred_separator == '\\';
    const std::pair<std::string, std::string> cases[] = {
        { "src/App.dpr", "src/App.dpr" },
        { "Формы/Глав.dpr", "Формы/Глав.dpr" },
        { "a\nb.dpr", "\"a\\nb.dpr\"" },
        { "a\r\tb\x7F\x01.dpr", "\"a\\r\\tb\\177\\001.dpr\"" },
        { "say \"hi\".dpr", "\"say \\\"hi\\\".dpr\"" },
        { "bad\xFF\xC3.dpr", "\"bad\\377\\303.dpr\"" },
        { "\xED\xA0\x80.dpr", "\"\\355\\240\\200.dpr\"" }, // a surrogate, not UTF-8
        { "a\\b.dpr", backslashSeparates ? "a\\b.dpr" : "\"a\\\\b.dpr\"" },
        { "a\\b\n.dpr", "\"a\\\\b\\n.dpr\"" },
        { "\x1B[31mred\xC2\x9B"
          "2J.dpr",
          "\"\\033[31mred\\302\\2332J.dpr\"" }, // C0, C1
        { "\xC2\xA0nbsp.dpr", "\xC2\xA0nbsp.dpr" }, // U+00A0 is no control
        { "", "\"\"" },
    };
    for (const auto &[name, printed] : cases)
        EXPECT_EQ(printedName(name), printed) << name;
    EXPECT_EQ(printedText("Cannot open file \"/a\nb\". reason"),
              "Cannot open file \"/a\\nb\". reason");
    EXPECT_EQ(printedText("a\xC2\x85"
                          "b\xC2\x9F"),
              "a\\302\\205b\\302\\237");
}

// A walk takes files and links to files inside the folder named, each file once under its own
// name; links that lead out of it, however they get there, and links to a file taken already
// are skipped and said in the order of their names. FIFOs, links to folders (which may lead
// round in a circle) and links that lead nowhere are skipped.
TEST(Walk, StaysInsideTheFolderNamed)
{
    MemoryDisk disk;
    disk.file("/t/App.dpr");
    disk.file("/t/sub/Real.dpr");
    disk.link("/t/inner.dpr", "sub/Real.dpr");
    disk.link("/t/sub/back.dpr", "../App.dpr");
    disk.file("/outside/Victim.dpr");
    disk.link("/t/evil.dpr", "../outside/Victim.dpr");
    disk.link("/t/sub/absolute.dpk", "/outside/Victim.dpr");
    disk.link("/t/sub/out", "/outside");
    disk.link("/t/through.dpr", "sub/out/Victim.dpr");
    disk.link("/t/sideways.dpr", "../t2/X.dpr"); // a sibling whose name begins like the folder's
    disk.file("/t2/X.dpr");
    disk.link("/t/loop", "/t");
    disk.link("/t/broken.dpr", "nowhere.dpr");
    disk.fifo("/t/x.dpr");
    disk.file("/t/.hidden/Only.dpr");
    disk.link("/t/only1.dpr", ".hidden/Only.dpr");
    disk.link("/t/only2.dpr", "only1.dpr");
    std::vector<std::string> unreadable, outside;
    const std::vector<std::string> files =
            filesOf(
                    disk, "/t",
                    [&](const std::string &name, const std::string &) {
                        unreadable.push_back(name);
                    },
                    [&](const std::string &name, const std::string &why) {
                        outside.push_back(name + ": " + why);
                    })
                    .names;
    EXPECT_EQ(files, (std::vector<std::string>{ "/t/App.dpr", "/t/only1.dpr", "/t/sub/Real.dpr" }));
    const std::string why = ": skipped: a link to a file outside the folder /t";
    EXPECT_EQ(outside,
              (std::vector<std::string>{
                      "/t/evil.dpr" + why,
                      "/t/inner.dpr: skipped: a link to the file worked on as /t/sub/Real.dpr",
                      "/t/only2.dpr: skipped: a link to the file worked on as /t/only1.dpr",
                      "/t/sideways.dpr" + why, "/t/sub/absolute.dpk" + why,
                      "/t/sub/back.dpr: skipped: a link to the file worked on as /t/App.dpr",
                      "/t/through.dpr" + why }));
    EXPECT_EQ(unreadable, std::vector<std::string>{});
}

} // namespace
