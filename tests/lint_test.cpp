#include "tests/clirun.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

namespace {

// A repository in a scratch folder, with the project file App.dpr in src/App below it.
class Lint : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        putFile(root(), ".git/HEAD", "ref: refs/heads/main\n");
    }
    std::string root() const { return dir.path(); }
    std::string project() const { return root() + "/src/App/App.dpr"; }
    void put(const std::string &relative, std::string_view bytes = "unit X;\r\n")
    {
        putFile(root(), relative, bytes);
    }
    // App.dpr naming `units` (whole lines) in its uses clause, with CR LF breaks.
    void putProject(const std::string &units)
    {
        put("src/App/App.dpr",
            "program App;\r\n\r\nuses\r\n  Forms,\r\n" + units + "\r\n\r\nbegin\r\nend.\r\n");
    }
    // The finding `message` on `line` of the project file.
    std::string at(int line, const std::string &message) const
    {
        return project() + ":" + std::to_string(line) + ": " + message + "\n";
    }

    TemporaryDir dir;
};

// A file that moved is found under the repository's root, folders starting with "." and
// files of the name in two places not taken for it; an entry on a later line of a text with
// mixed line breaks is reported on the line an editor shows it on.
TEST_F(Lint, ReportsMissingUnitFilesWithTheOneFoundUnderTheRoot)
{
    put("src/App/Main.pas");
    put("lib/New/Moved.pas");
    put(".history/Gone.pas");
    put("lib/a/Twice.pas");
    put("lib/b/Twice.pas");
    put("src/App/Sub/O'Neil.pas");
    put("src/App/App.dpr",
        "program App;\r\nuses\n  Main in 'Main.pas' {MainForm},\r"
        "  Moved in 'Old\\Moved.pas',\r\n"
        "  Gone in 'Gone.pas',\r\n"
        "  // Old in 'Old.pas',\r\n"
        "  Twice in 'Twice.pas', Moved in '..\\Moved.pas',\r\n"
        "  Quote in 'O''Neil.pas';\r\nbegin\r\nend.\r\n");
    const Result result = sortCli({ "--lint", project() });
    EXPECT_EQ(result.out,
              at(4, "unit file not found: 'Old\\Moved.pas' (found: '..\\..\\lib\\New\\Moved.pas')")
                      + at(5, "unit file not found: 'Gone.pas'")
                      + at(7, "unit file not found: 'Twice.pas'")
                      + at(7,
                           "unit file not found: '..\\Moved.pas' (found: "
                           "'..\\..\\lib\\New\\Moved.pas')")
                      + at(8, "unit file not found: 'O''Neil.pas' (found: 'Sub\\O''Neil.pas')"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.code, ExitCode::WouldChange);
}

// Names are matched as Windows does, without regard to letter case, ".." taken away before the
// disk is read; --lint=case reports where the case differs, spelling the written path as on
// disk with its own separators.
TEST_F(Lint, MatchesLetterCaseAsWindowsAndReportsItOnRequest)
{
    put("src/App/Main.pas");
    put("src/App/Forms/Login.pas");
    put("src/Shared/Util.pas");
    // Where the disk tells letter case apart, the name spelt as written is the one taken;
    // elsewhere the second name is the first file's.
    put("src/App/Exact.pas");
    put("src/App/EXACT.pas");
    putProject("  Main in 'main.PAS',\r\n"
               "  Login in 'FORMS/login.pas',\r\n"
               "  Util in '..\\shared\\Missing\\..\\Util.pas',\r\n"
               "  Exact in 'Exact.pas';");
    const Result plain = sortCli({ "--lint", project() });
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.code, ExitCode::Ok);

    const Result withCase = sortCli({ "--lint=case", project() });
    EXPECT_EQ(withCase.out,
              at(5, "letter case differs from the file: 'main.PAS' (file: 'Main.pas')")
                      + at(6,
                           "letter case differs from the file: 'FORMS/login.pas' (file: "
                           "'Forms/Login.pas')")
                      + at(7,
                           "letter case differs from the file: "
                           "'..\\shared\\Missing\\..\\Util.pas' (file: "
                           "'..\\Shared\\Missing\\..\\Util.pas')"));
    EXPECT_EQ(withCase.code, ExitCode::WouldChange);
}

// Absolute paths, drive letters and build variables point where lint cannot follow; --verbose
// says so, as notes that are no findings.
TEST_F(Lint, SkipsPathsThatCannotBeChecked)
{
    putProject("  A in 'C:\\Lib\\A.pas',\r\n"
               "  B in '$(BDS)\\source\\B.pas',\r\n"
               "  C in '\\\\server\\share\\C.pas',\r\n"
               "  D in '/opt/D.pas';");
    const Result quiet = sortCli({ "--lint", project() });
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.code, ExitCode::Ok);

    const Result verbose = sortCli({ "--lint", "--verbose", project() });
    const std::string note = "kelvane-sort: note: " + project();
    EXPECT_EQ(verbose.err,
              note + ":5: a path with a drive letter is not checked: 'C:\\Lib\\A.pas'\n" + note
                      + ":6: a path holding $( is not checked: '$(BDS)\\source\\B.pas'\n" + note
                      + ":7: an absolute path is not checked: '\\\\server\\share\\C.pas'\n" + note
                      + ":8: an absolute path is not checked: '/opt/D.pas'\n");
    EXPECT_EQ(verbose.out, "");
    EXPECT_EQ(verbose.code, ExitCode::Ok);
}

// The .dproj is compared in both directions, without regard to letter case or to "/" against
// "\"; packages it requires and paths that cannot be checked count as listed.
TEST_F(Lint, ComparesTheProjectWithItsDproj)
{
    put("src/App/Main.pas");
    put("src/App/Extra.pas");
    put("src/App/Other.pas");
    putProject("  Main in 'Main.pas',\r\n  Other in 'Other.pas',\r\n  Lib in '$(LIB)\\Lib.pas';");
    const auto dproj = [](const std::string &mainSource) {
        return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
               "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\r\n"
               "  <PropertyGroup><MainSource>"
                + mainSource
                + "</MainSource></PropertyGroup>\r\n"
                  "  <ItemGroup>\r\n"
                  "    <DelphiCompile Include=\"$(MainSource)\"><MainSource>MainSource</MainSource>"
                  "</DelphiCompile>\r\n"
                  "    <DCCReference Include=\"rtl.dcp\"/>\r\n"
                  "    <DCCReference Include=\"MAIN.pas\"/>\r\n"
                  "    <DCCReference Include=\"$(LIB)/Lib.pas\"/>\r\n"
                  "    <DCCReference Include=\"Extra.PAS\">\r\n"
                  "      <Form>ExtraForm</Form>\r\n"
                  "    </DCCReference>\r\n"
                  "  </ItemGroup>\r\n"
                  "</Project>\r\n";
    };
    put("src/App/app.DPROJ", dproj("App.dpr"));
    const Result result = sortCli({ "--lint", project() });
    EXPECT_EQ(result.out,
              at(6, "not in app.DPROJ: 'Other.pas'") + root()
                      + "/src/App/app.DPROJ:9: not in the project file: 'Extra.PAS'\n");
    EXPECT_EQ(result.code, ExitCode::WouldChange);

    // With a package of the same name beside it, the .dproj is the package's, as its
    // MainSource says, and the program has none.
    put("src/App/App.dpk", "package App;\r\n\r\nend.\r\n");
    put("src/App/app.DPROJ", dproj("App.dpk"));
    EXPECT_EQ(sortCli({ "--lint", project() }).out, "");
}

// A folder named from the current one is read once, by the walk and by lint together; it lints
// as when named in full, and so does one named through "..", which lint reads by itself.
TEST_F(Lint, AFolderNamedFromTheCurrentOneLintsAsWhenNamedInFull)
{
    put("src/App/Forms/Main.pas");
    put("lib/Moved.pas");
    putProject("  Main in 'forms\\main.pas',\r\n  Moved in 'Moved.pas',\r\n  Gone in 'Gone.pas';");
    put("src/App/App.dproj",
        "<Project><DCCReference Include=\"Forms\\Main.pas\"/>\r\n"
        "<DCCReference Include=\"Extra.pas\"/></Project>");
    const Result whole = sortCli({ "--lint=case", root() + "/src" });
    ASSERT_NE(whole.out, "");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(toPath(root()));
    const Result relative = sortCli({ "--lint=case", "src" });
    const Result throughParent = sortCli({ "--lint=case", "lib/../src" });
    std::filesystem::current_path(before);
    const auto named = [&](const std::string &as) {
        std::string out = whole.out;
        for (std::size_t at = out.find(root() + "/src"); at != std::string::npos;
             at = out.find(root() + "/src", at + as.size()))
            out.replace(at, root().size() + 4, as);
        return out;
    };
    EXPECT_EQ(relative.out, named("src"));
    EXPECT_EQ(throughParent.out, named("lib/../src"));
    EXPECT_EQ(relative.code, whole.code);
}

// A .dproj that is not XML is an error of its own: the project file's findings are still
// reported, and the other files still checked.
TEST_F(Lint, ReportsADprojThatIsNotXmlAndGoesOn)
{
    putProject("  Main in 'Main.pas';");
    put("src/App/App.dproj",
        "<Project>\r\n  <ItemGroup>\r\n    <DCCReference Include=\"A.pas\">\r\n");
    put("src/Other/Other.dpr",
        "program Other;\r\nuses\r\n  Lost in 'Lost.pas';\r\nbegin\r\nend.\r\n");
    const Result result = sortCli({ "--lint", project(), root() + "/src/Other" });
    EXPECT_EQ(result.out,
              at(5, "unit file not found: 'Main.pas'") + root()
                      + "/src/Other/Other.dpr:3: unit file not found: 'Lost.pas'\n");
    EXPECT_TRUE(
            result.err.starts_with("kelvane-sort: error: " + root() + "/src/App/App.dproj: line "))
            << result.err;
    EXPECT_EQ(result.code, ExitCode::Error);
}

// The path of an ANSI file is read in its code page, as the sort reads it.
TEST_F(Lint, ReadsAnAnsiFilesPathsInItsCodePage)
{
    put("src/App/\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD1\x8B/\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2.pas");
    putProject("  Main in '\xD4\xEE\xF0\xEC\xFB\\\xC3\xEB\xE0\xE2.pas';"); // Формы\Глав.pas
    const Result result = sortCli({ "--lint", "--ansi-codepage", "1251", project() });
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.code, ExitCode::Ok);
}

// --fix-paths over a folder: a file whose only change is its paths would be rewritten, the
// paths lint finds are written and then sorted by, an entry with no single file found is left
// with a note, the .dproj is not written, and a second run finds nothing to do.
TEST_F(Lint, FixPathsWritesThePathsFoundAndSortsByThem)
{
    put("src/App/Main.pas");
    put("src/App/Forms/Login.pas");
    put("lib/New/Moved.pas");
    const std::string dproj = "<Project><ItemGroup><DCCReference Include=\"Old\\Moved.pas\"/>"
                              "</ItemGroup></Project>\r\n";
    put("src/App/App.dproj", dproj);
    putProject("  Login in 'forms\\login.pas',\r\n  Main in 'Main.pas',\r\n"
               "  Moved in 'Old\\Moved.pas',\r\n  Gone in 'Gone.pas';");
    ASSERT_EQ(sortCli({ "-i", "-q", root() }).code, ExitCode::Ok);
    const std::string sorted = fileBytes(project());
    const std::string gone = "kelvane-sort: note: " + project()
            + ":5: path not fixed: unit file not found, and no single file of its name under "
              "the project's root: 'Gone.pas'\n";

    const Result check = sortCli({ "--check", "--fix-paths", root() });
    EXPECT_EQ(check.out, project() + ": would be rewritten\n");
    EXPECT_EQ(check.err, gone);
    EXPECT_EQ(check.code, ExitCode::WouldChange);
    EXPECT_EQ(fileBytes(project()), sorted);

    const Result inPlace = sortCli({ "-i", "--fix-paths", root() });
    EXPECT_EQ(inPlace.code, ExitCode::Ok) << inPlace.err;
    EXPECT_EQ(fileBytes(project()),
              "program App;\r\n\r\nuses\r\n  Forms,\r\n"
              "  Moved in '..\\..\\lib\\New\\Moved.pas',\r\n"
              "  Login in 'Forms\\Login.pas',\r\n"
              "  Gone  in 'Gone.pas',\r\n"
              "  Main  in 'Main.pas';\r\n"
              "{ Total: 4 customer modules, 0 base modules }\r\nbegin\r\nend.\r\n");
    EXPECT_EQ(fileBytes(root() + "/src/App/App.dproj"), dproj);

    const Result again = sortCli({ "--check", "--fix-paths", root() });
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.code, ExitCode::Ok);
}

// --lint --fix-paths writes nothing and reports what would remain, on the lines of the text as
// it would be written.
TEST_F(Lint, LintWithFixPathsReportsWhatRemainsAfterFixing)
{
    put("src/App/Main.pas");
    put("lib/New/Moved.pas");
    putProject("  Main in 'main.pas',\r\n  Moved in 'Old\\Moved.pas',\r\n  Gone in 'Gone.pas';");
    const std::string before = fileBytes(project());
    const Result result = sortCli({ "--lint=case", "--fix-paths", "-q", project() });
    EXPECT_EQ(result.out, at(6, "unit file not found: 'Gone.pas'"));
    EXPECT_EQ(result.code, ExitCode::WouldChange);
    EXPECT_EQ(fileBytes(project()), before);
}

// A path joined with a character code names the file of the string it joins: lint finds it,
// and --fix-paths -i leaves it whole rather than writing a path into its first part.
TEST_F(Lint, APathJoinedWithCharacterCodesIsCheckedWholeAndNeverBroken)
{
    put("src/App/Old'.pas");
    put("src/App/sub/Old.pas");
    putProject("  Old in 'Old'#39'.pas',\r\n  Gone in 'Gone.pas';");
    EXPECT_EQ(sortCli({ "--lint", project() }).out, at(6, "unit file not found: 'Gone.pas'"));
    const Result sorted = sortCli({ project() });
    const Result fixed = sortCli({ "-i", "--fix-paths", project() });
    EXPECT_EQ(fixed.code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(project()), sorted.out);
    EXPECT_NE(sorted.out.find("  Old in 'Old'#39'.pas',\r\n"), std::string::npos) << sorted.out;
}

// The .dproj names the file a link of the project file's leads to: the two agree.
TEST_F(Lint, ComparesTheDprojByTheFileAfterLinks)
{
    put("other/Lnk.pas");
    put("src/App/App.dproj",
        "<Project><ItemGroup>\r\n"
        "<DCCReference Include=\"..\\..\\other\\Lnk.pas\"/>\r\n"
        "</ItemGroup></Project>\r\n");
    putProject("  Lnk in 'Link.pas';");
    std::error_code error;
    std::filesystem::create_symlink(toPath("../../other/Lnk.pas"),
                                    toPath(root() + "/src/App/Link.pas"), error);
    if (error)
        GTEST_SKIP() << "this user cannot make a symbolic link here: " << error.message();
    const Result result = sortCli({ "--lint", project() });
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.code, ExitCode::Ok);
}

// A clause that cannot be read to its end is an error finding in every format, and lint fails;
// the other modes say the same where they would say there is no clause, and change nothing.
TEST_F(Lint, AClauseThatCannotBeReadIsAnErrorInEveryFormat)
{
    putProject("  Gone in 'Gone.pas', { Gone's form\r\n  Main in 'Main.pas';");
    const std::string why = "the uses clause cannot be read: the comment opened on line 5 is "
                            "not closed";
    const Result text = sortCli({ "--lint", project() });
    EXPECT_EQ(text.out, at(5, why));
    EXPECT_EQ(text.code, ExitCode::WouldChange);

    const Result github = sortCli({ "--lint", "--format=github", project() });
    EXPECT_NE(github.out.find("::error file="), std::string::npos) << github.out;
    EXPECT_NE(github.out.find(",line=5::" + why + "\n"), std::string::npos) << github.out;
    EXPECT_EQ(github.code, ExitCode::WouldChange);

    const Result sarif = sortCli({ "--lint", "--format=sarif", project() });
    const nlohmann::json results = nlohmann::json::parse(sarif.out)["runs"][0]["results"];
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["ruleId"], "unreadable-clause");
    EXPECT_EQ(results[0]["level"], "error");
    EXPECT_EQ(results[0]["message"]["text"], why);
    EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"]["startLine"], 5);
    EXPECT_EQ(sarif.code, ExitCode::WouldChange);

    const std::string before = fileBytes(project());
    for (const char *mode : { "--check", "--diff" }) {
        const Result result = sortCli({ mode, project() });
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "kelvane-sort: note: " + project() + ": nothing to do: " + why + "\n");
        EXPECT_EQ(result.code, ExitCode::Ok);
    }
    EXPECT_EQ(sortCli({ "-i", project() }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(project()), before);
}

// A path found that the file's code page cannot hold is left, with a note.
TEST_F(Lint, FixPathsLeavesAPathTheCodePageCannotHold)
{
    put("lib/\xD0\x96/X.pas"); // Ж
    putProject("  X in 'X.pas';");
    const Result sorted = sortCli({ "--ansi-codepage", "1252", project() });
    const Result fixed = sortCli({ "--fix-paths", "--ansi-codepage", "1252", project() });
    EXPECT_EQ(fixed.out, sorted.out);
    EXPECT_EQ(fixed.err,
              "kelvane-sort: note: " + project()
                      + ":5: path not fixed: the file's encoding cannot hold the path found, "
                        "'..\\..\\lib\\\xD0\x96\\X.pas': 'X.pas'\n");
    EXPECT_EQ(fixed.code, ExitCode::Ok);
}

// A file that a link in the tree reaches too is worked on once, under its own name, so that
// its paths are taken from its own folder alone: a second run finds nothing to fix, and lint
// nothing to report.
TEST_F(Lint, AFileReachedByALinkIsWorkedOnOnceUnderItsOwnName)
{
    put("lib/New/Moved.pas");
    putProject("  Moved in 'Old\\Moved.pas';");
    std::error_code error;
    std::filesystem::create_symlink("src/App/App.dpr", toPath(root() + "/alink.dpr"), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    const std::string note = "kelvane-sort: note: " + root()
            + "/alink.dpr: skipped: a link to the file worked on as " + project() + "\n";

    const Result fixed = sortCli({ "-i", "--fix-paths", root() });
    EXPECT_EQ(fixed.err, note + "kelvane-sort: " + project() + ": rewritten\n");
    const std::string once = fileBytes(project());
    EXPECT_NE(once.find("'..\\..\\lib\\New\\Moved.pas'"), std::string::npos) << once;

    const Result again = sortCli({ "-i", "--fix-paths", root() });
    EXPECT_EQ(again.err, note);
    EXPECT_EQ(again.code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(project()), once);
    const Result lint = sortCli({ "--lint", root() });
    EXPECT_EQ(lint.out, "");
    EXPECT_EQ(lint.code, ExitCode::Ok);
}

// A .dproj that leads out of the folder named is not read, so that nothing of a file elsewhere
// shows in the findings; one beside a project file named directly is read wherever it leads.
TEST_F(Lint, ADprojLeadingOutsideTheFolderNamedIsNotRead)
{
    TemporaryDir elsewhere;
    putFile(elsewhere.path(), "Crafted.dproj",
            "<Project><ItemGroup><DCCReference Include=\"Secret.pas\"/></ItemGroup></Project>");
    put("src/App/Main.pas");
    putProject("  Main in 'Main.pas';");
    std::error_code error;
    std::filesystem::create_symlink(toPath(elsewhere.filePath("Crafted.dproj")),
                                    toPath(root() + "/src/App/App.dproj"), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();

    const Result walked = sortCli({ "--lint", root() });
    EXPECT_EQ(walked.out, "");
    EXPECT_EQ(walked.err,
              "kelvane-sort: note: " + root()
                      + "/src/App/App.dproj: not read: a link to a file outside the folder "
                      + root() + "\n");
    EXPECT_EQ(walked.code, ExitCode::Ok);

    const Result named = sortCli({ "--lint", project() });
    EXPECT_NE(named.out.find("'Secret.pas'"), std::string::npos) << named.out;
}

} // namespace
