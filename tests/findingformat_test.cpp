#include "cli/findingformat.h"

#include "files/walk.h"
#include "tests/clirun.h"
#include "tests/namedcase.h"
#include "tests/platformtexts.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct GithubCase : NamedCase
{
    Finding finding;
    const char *expected;
};

class GithubLines : public testing::TestWithParam<GithubCase>
{ };

Finding finding(std::string file, long line, Rule rule, std::u16string message)
{
    return { std::move(file), line, rule, levelOf(rule), std::move(message) };
}

} // namespace

// Whatever a name or a message holds, a finding stays one command: a newline in a name must
// not start a second command, nor a ':' or ',' end the file, and the runner's log viewer, which
// acts on escape sequences, is shown control characters and bytes that are not UTF-8 escaped as
// the text format shows them. Standard input is no file an annotation can point to.
TEST_P(GithubLines, AreOneWorkflowCommandEach)
{
    EXPECT_EQ(githubLine(GetParam().finding, "<stdin>"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, GithubLines,
        testing::Values(
                GithubCase{ "ErrorOnALine",
                            finding("src/App.dpr", 12, Rule::MissingFile,
                                    u"unit file not found: 'A.pas'"),
                            "::error file=src/App.dpr,line=12::unit file not found: 'A.pas'\n" },
                GithubCase{ "WarningOnALine",
                            finding("App.dproj", 3, Rule::NotInProjectFile,
                                    u"not in the project file: 'B.pas'"),
                            "::warning file=App.dproj,line=3::not in the project file: 'B.pas'\n" },
                GithubCase{ "WouldBeRewrittenWithoutALine",
                            finding("App.dpr", 0, Rule::WouldBeRewritten, u"would be rewritten"),
                            "::error file=App.dpr::would be rewritten\n" },
                GithubCase{ "PropertyEscapes", finding("a%b:c,d.dpr", 1, Rule::LetterCase, u"m"),
                            "::warning file=a%25b%3Ac%2Cd.dpr,line=1::m\n" },
                GithubCase{ "BreaksInAName",
                            finding("line\r\n::error file=x.dpr", 2, Rule::MissingFile, u"m"),
                            "::error file=line\\r\\n%3A%3Aerror "
                            "file=x.dpr,line=2::m\n" },
                GithubCase{ "MessageKeepsColonsAndCommas",
                            finding("A.dpr", 4, Rule::MissingFile,
                                    u"unit file not found: 'a,b:100%\r\n.pas'"),
                            "::error file=A.dpr,line=4::unit file not found: "
                            "'a,b:100%25\\r\\n.pas'\n" },
                GithubCase{ "ControlsAndBytesThatAreNotUtf8Escaped",
                            finding("\x1B]8;;x\x07\x7F\xFF\xC2\x9B.dpr", 1, Rule::MissingFile,
                                    u"unit file not found: '\x1B[2J\x85.pas'"),
                            "::error file=\\033]8;;x\\a\\177\\377\\302\\233.dpr,line=1::"
                            "unit file not found: '\\033[2J\\302\\205.pas'\n" },
                GithubCase{ "StandardInputHasNoFile",
                            finding("<stdin>", 3, Rule::MissingFile, u"m"), "::error line=3::m\n" },
                GithubCase{ "StandardInputWithoutALine",
                            finding("<stdin>", 0, Rule::WouldBeRewritten, u"would be rewritten"),
                            "::error::would be rewritten\n" }),
        CaseName());

namespace {

struct UriCase : NamedCase
{
    const char *below; // the name, below the current folder ("/" between folders)
    bool absolute; // given with the current folder in front
    const char *expected;
};

class UriReferences : public testing::TestWithParam<UriCase>
{ };

} // namespace

// Code scanning places a result by a URI relative to the checkout: a name given in full is
// taken relative to the current folder, and every byte outside the unreserved set and "/" is
// percent-encoded, so that '%', '#', '?' and ':' are read as the name's own.
TEST_P(UriReferences, AreRelativeAndPercentEncoded)
{
    const fs::path current = fs::current_path();
    const UriCase &c = GetParam();
    const std::string name = c.absolute ? nameOf(current / pathOf(c.below)) : c.below;
    EXPECT_EQ(uriReference(name, current), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, UriReferences,
        testing::Values(UriCase{ "Relative", "src/App.dpr", false, "src/App.dpr" },
                        UriCase{ "DotsTakenAway", "./src/../App.dpr", false, "App.dpr" },
                        UriCase{ "GivenInFull", "src/App.dpr", true, "src/App.dpr" },
                        UriCase{ "Reserved", "a:b,c;d#e?f%g[h]@i.dpr", false,
                                 "a%3Ab%2Cc%3Bd%23e%3Ff%25g%5Bh%5D%40i.dpr" },
                        UriCase{ "UnreservedKept", "A-z_0.9~.dpr", false, "A-z_0.9~.dpr" },
                        UriCase{ "SpaceAndUtf8", "my src/\xC3\x9C ber.dpr", true,
                                 "my%20src/%C3%9C%20ber.dpr" },
                        UriCase{ "NotUtf8", "\xFF\n.dpr", false, "%FF%0A.dpr" }),
        CaseName());

// One file has one URI however it is named: through ".." back into the current folder, as
// relative as when named from it; outside the current folder, which a relative URI cannot
// leave, a file: URI of its full path, as when named in full.
TEST(UriReferences, NameOneFileOneWayHoweverItIsNamed)
{
    const fs::path current = fs::current_path();
    const std::string back = "../" + nameOf(current.filename()) + "/src/App.dpr";
    EXPECT_EQ(uriReference(back, current), "src/App.dpr");

    const std::string above = uriReference("../Other/App.dpr", current);
    EXPECT_EQ(above, uriReference(nameOf(current.parent_path() / "Other/App.dpr"), current));
    EXPECT_TRUE(above.starts_with("file:///")) << above;
    EXPECT_TRUE(above.ends_with("/Other/App.dpr")) << above;
}

// Without a current folder to be relative to, a full name is a file: URI.
TEST(UriReferences, OfAFullNameWithoutACurrentFolderAreFileUris)
{
    const std::string uri = uriReference(nameOf(fs::current_path() / "a b.dpr"), fs::path());
    EXPECT_TRUE(uri.starts_with("file:///")) << uri;
    EXPECT_TRUE(uri.ends_with("/a%20b.dpr")) << uri;
}

// One run with a rule for each kind of finding; each result names its rule by id and index,
// has the finding's level and message, and a region where the finding has a line. A finding
// about standard input has no file to point to, and a message that is not valid UTF-16 still
// gives JSON.
TEST(SarifLog, HasOneRuleForEachKindAndOneResultForEachFinding)
{
    const std::vector<Finding> findings = {
        finding("src/App.dpr", 5, Rule::MissingFile, u"unit file not found: 'A.pas'"),
        finding("src/App.dpr", 6, Rule::LetterCase, u"letter case differs"),
        finding("src/App.dpr", 7, Rule::NotInDproj, u"not in App.dproj: 'B.pas'"),
        finding("src/App.dproj", 9, Rule::NotInProjectFile, u"not in the project file"),
        finding("src/App 100%.dpr", 0, Rule::WouldBeRewritten, u"would be rewritten"),
        finding("<stdin>", 2, Rule::MissingFile, std::u16string(u"bad \xD800 half")),
    };
    const json log = json::parse(sarifLog(findings, {}, "9.8.7.6", fs::current_path(), "<stdin>"));
    EXPECT_EQ(log["version"], "2.1.0");
    ASSERT_EQ(log["runs"].size(), 1u);
    const json &driver = log["runs"][0]["tool"]["driver"];
    EXPECT_EQ(driver["name"], "kelvane-sort");
    EXPECT_EQ(driver["version"], "9.8.7.6");
    std::vector<std::string> ids;
    for (const json &rule : driver["rules"]) {
        ids.push_back(rule["id"]);
        EXPECT_FALSE(rule["shortDescription"]["text"].get<std::string>().empty());
    }
    EXPECT_EQ(ids,
              (std::vector<std::string>{ "missing-unit-file", "unit-path-letter-case",
                                         "unit-not-in-dproj", "unit-not-in-project-file",
                                         "would-be-rewritten", "unreadable-clause" }));

    const json &results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), findings.size());
    const std::vector<std::string> levels = { "error",   "warning", "warning",
                                              "warning", "error",   "error" };
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const json &result = results[i];
        SCOPED_TRACE(result.dump());
        EXPECT_EQ(result["ruleId"], ids[result["ruleIndex"].get<std::size_t>()]);
        EXPECT_EQ(result["level"], levels[i]);
        ASSERT_EQ(result["locations"].size(), 1u);
        const json &place = result["locations"][0]["physicalLocation"];
        EXPECT_EQ(place.contains("region"), findings[i].line > 0);
        if (findings[i].line > 0) {
            EXPECT_EQ(place["region"]["startLine"], findings[i].line);
        }
    }
    EXPECT_EQ(results[0]["message"]["text"], "unit file not found: 'A.pas'");
    EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
              "src/App.dpr");
    EXPECT_EQ(results[4]["ruleId"], "would-be-rewritten");
    EXPECT_EQ(results[4]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
              "src/App%20100%25.dpr");
    const json &input = results[5]["locations"][0]["physicalLocation"]["artifactLocation"];
    EXPECT_FALSE(input.contains("uri"));
    EXPECT_EQ(input["description"]["text"], "standard input");
}

// The log says how the run went, so that a log of a run that failed is never taken for a whole
// one: success and the exit status, and each error and note with its file and line, the file as
// a result names it. Messages, of results and notifications alike, show control characters
// escaped as the text format does.
TEST(SarifLog, SaysHowTheRunWentWithEachErrorAndNote)
{
    const std::vector<Finding> findings = { finding("App.dpr", 3, Rule::MissingFile,
                                                    u"unit file not found: '\x1B[2J\x9B.pas'") };
    const RunOutcome failed{ ExitCode::Error,
                             { { true, "src/Broken.dproj", 0, "not well-formed (invalid token)" },
                               { false, "src/App.dpr", 7, "a path holding $( is not checked" },
                               { true, "<stdin>", 0, "No mapping \x1B[31m" },
                               { true, "", 0, "an empty file name names no file" } } };
    const json log = json::parse(sarifLog(findings, failed, "1", fs::current_path(), "<stdin>"));
    const json &run = log["runs"][0];
    EXPECT_EQ(run["results"][0]["message"]["text"],
              "unit file not found: '\\033[2J\\302\\233.pas'");
    ASSERT_EQ(run["invocations"].size(), 1u);
    const json &invocation = run["invocations"][0];
    EXPECT_EQ(invocation["executionSuccessful"], false);
    EXPECT_EQ(invocation["exitCode"], 2);
    const std::string folder = invocation["workingDirectory"]["uri"];
    EXPECT_TRUE(folder.starts_with("file:///") && folder.ends_with("/")) << folder;
    const json &said = invocation["toolExecutionNotifications"];
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0]["level"], "error");
    EXPECT_EQ(said[0]["message"]["text"], "not well-formed (invalid token)");
    EXPECT_EQ(said[0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
              "src/Broken.dproj");
    EXPECT_FALSE(said[0]["locations"][0]["physicalLocation"].contains("region"));
    EXPECT_EQ(said[1]["level"], "note");
    EXPECT_EQ(said[1]["locations"][0]["physicalLocation"]["region"]["startLine"], 7);
    EXPECT_EQ(said[2]["message"]["text"], "No mapping \\033[31m");
    EXPECT_EQ(
            said[2]["locations"][0]["physicalLocation"]["artifactLocation"]["description"]["text"],
            "standard input");
    EXPECT_FALSE(said[3].contains("locations"));

    for (const ExitCode code : { ExitCode::Ok, ExitCode::WouldChange }) {
        const json whole = json::parse(sarifLog({}, { code, {} }, "1", fs::current_path(), "-"));
        const json &ran = whole["runs"][0]["invocations"][0];
        EXPECT_EQ(ran["executionSuccessful"], true);
        EXPECT_EQ(ran["exitCode"], int(code));
        EXPECT_TRUE(ran["toolExecutionNotifications"].empty());
    }
}

namespace {

// A tree with a project file that has findings of both levels, and one out of order.
class CliFormats : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        putFile(dir.path(), "App/Main.pas", "unit Main;\r\n");
        putFile(dir.path(), "App/App.dpr",
                "program App;\r\nuses\r\n  Main in 'MAIN.pas',\r\n  Gone in 'Gone.pas';\r\n"
                "begin\r\nend.\r\n");
        putFile(dir.path(), "App/Sorted.dpr",
                "program Sorted;\r\nuses\r\n  A in 'Main.pas';\r\n"
                "{ Total: 1 customer modules, 0 base modules }\r\nbegin\r\nend.\r\n");
    }
    std::string app() const { return dir.filePath("App/App.dpr"); }
    // The name of App.dpr as a workflow command's property: a drive letter's ':' escaped.
    std::string appProperty() const
    {
        std::string name = app();
        for (std::size_t at = name.find(':'); at != std::string::npos; at = name.find(':', at))
            name.replace(at, 1, "%3A");
        return name;
    }
    std::string sorted() const { return dir.filePath("App/Sorted.dpr"); }

    TemporaryDir dir;
};

std::size_t linesOf(const std::string &text)
{
    return std::size_t(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// --check names each file that would be rewritten, as an error without a line, and writes
// nothing; the exit status is the text format's.
TEST_F(CliFormats, CheckGivesOneErrorPerFileThatWouldBeRewritten)
{
    const std::string before = fileBytes(app());
    const Result result = sortCli({ "--check", "--format=github", app(), sorted() });
    EXPECT_EQ(result.out, "::error file=" + appProperty() + "::would be rewritten\n");
    EXPECT_EQ(result.code, ExitCode::WouldChange);
    EXPECT_EQ(fileBytes(app()), before);

    const json log = json::parse(sortCli({ "--check", "--format", "sarif", app() }).out);
    const json &results = log["runs"][0]["results"];
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]["ruleId"], "would-be-rewritten");
    EXPECT_EQ(results[0]["level"], "error");
    EXPECT_FALSE(results[0]["locations"][0]["physicalLocation"].contains("region"));
}

// Every format reports what text reports, one finding each, with the same exit status; the
// SARIF log is written once at the end, also when a file could not be read or nothing was found.
TEST_F(CliFormats, ReportWhatTextReportsWithItsExitStatus)
{
    const Result text = sortCli({ "--lint=case", app() });
    ASSERT_EQ(linesOf(text.out), 2u) << text.out;
    EXPECT_EQ(sortCli({ "--lint=case", "--format=text", app() }).out, text.out);

    const Result github = sortCli({ "--lint=case", "--format=github", app() });
    EXPECT_EQ(github.code, text.code);
    EXPECT_EQ(github.out,
              "::warning file=" + appProperty() + ",line=3::letter case differs from the file: "
                      + "'MAIN.pas' (file: 'Main.pas')\n::error file=" + appProperty()
                      + ",line=4::unit file not found: 'Gone.pas'\n");

    const Result sarif = sortCli({ "--lint=case", "--format=sarif", app() });
    EXPECT_EQ(sarif.code, text.code);
    EXPECT_EQ(json::parse(sarif.out)["runs"][0]["results"].size(), 2u);

    const Result failed = sortCli({ "--lint", "--format=sarif", dir.filePath("none.dpr") });
    EXPECT_EQ(failed.code, ExitCode::Error);
    EXPECT_TRUE(json::parse(failed.out)["runs"][0]["results"].empty());
    EXPECT_NE(failed.err, "");

    const Result clean = sortCli({ "--check", "--format=sarif", sorted() });
    EXPECT_EQ(clean.code, ExitCode::Ok);
    EXPECT_TRUE(json::parse(clean.out)["runs"][0]["results"].empty());
    EXPECT_EQ(json::parse(clean.out)["runs"][0]["tool"]["driver"]["version"],
              platformtexts::version);

    const Result input = sortCli({ "--lint", "--format=github" },
                                 "program P;\r\nuses\r\n  Gone in 'Gone.pas';\r\n");
    EXPECT_EQ(input.out, "::error line=3::unit file not found: 'Gone.pas'\n");
}

// A run that cannot read everything still writes its log, and the log says so: not successful,
// exit status 2, and each error (a file that cannot be opened, a .dproj that is not XML) and
// note with its file; under -q too, which quiets standard error alone.
TEST_F(CliFormats, ALogOfAFailedRunSaysWhatFailed)
{
    putFile(dir.path(), "App/Sorted.dproj", "<Project");
    std::error_code error;
    fs::create_directories(toPath(dir.filePath("Empty")), error);
    const Result failed = sortCli({ "--lint", "-q", "--format=sarif", sorted(),
                                    dir.filePath("none.dpr"), dir.filePath("Empty") });
    EXPECT_EQ(failed.code, ExitCode::Error);
    EXPECT_EQ(failed.err.find("note:"), std::string::npos) << failed.err;
    const json log = json::parse(failed.out);
    const json &invocation = log["runs"][0]["invocations"][0];
    EXPECT_EQ(invocation["executionSuccessful"], false);
    EXPECT_EQ(invocation["exitCode"], 2);
    const json &said = invocation["toolExecutionNotifications"];
    ASSERT_EQ(said.size(), 3u) << said.dump(1);
    const auto uriOf = [&](std::size_t i) {
        return said[i]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
                .get<std::string>();
    };
    EXPECT_EQ(said[0]["level"], "error");
    EXPECT_TRUE(uriOf(0).ends_with("/App/Sorted.dproj")) << uriOf(0);
    EXPECT_EQ(said[1]["level"], "error");
    EXPECT_TRUE(uriOf(1).ends_with("/none.dpr")) << uriOf(1);
    EXPECT_TRUE(said[1]["message"]["text"].get<std::string>().starts_with("Cannot open file"));
    EXPECT_EQ(said[2]["level"], "note");
    EXPECT_TRUE(uriOf(2).ends_with("/Empty")) << uriOf(2);
}
