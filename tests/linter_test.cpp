// The rules of lint over a disk in memory: what is found, at what level, on which line, and how
// often the disk is read.

#include "lint.h"
#include "memorydisk.h"
#include "projecttext.h"
#include "utf.h"
#include "walk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A repository at /repo with the project file /repo/src/App/App.dpr.
class LintRules : public testing::Test
{
protected:
    void SetUp() override { disk.folder("/repo/.git"); }

    // Lints App.dpr holding `units` (whole lines, CR LF) in its uses clause; the findings.
    std::vector<Finding> lint(const std::string &units, LintOptions options = {})
    {
        const std::string text = "program App;\r\nuses\r\n" + units + "\r\nbegin\r\nend.\r\n";
        std::vector<Finding> findings;
        Linter linter(
                disk, [&](const Finding &finding) { findings.push_back(finding); },
                [&](const std::string &name, const std::string &what) {
                    notes.push_back(name + ": " + what);
                },
                [&](const std::string &name, const std::string &what) {
                    errors.push_back(name + ": " + what);
                });
        linter.lint(project, project, ProjectText(utf::fromUtf8(text)), options);
        return findings;
    }

    const std::string project = "/repo/src/App/App.dpr";
    MemoryDisk disk;
    std::vector<std::string> notes, errors;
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

// A walk takes files and links to files inside the folder named; links that lead out of it,
// however they get there, are skipped and said, and so are FIFOs, links to folders (which may
// lead round in a circle) and links that lead nowhere.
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
    std::vector<std::string> unreadable, outside;
    const std::vector<std::string> files = filesOf(
            disk, "/t",
            [&](const std::string &name, const std::string &) { unreadable.push_back(name); },
            [&](const std::string &name, const std::string &why) {
                outside.push_back(name + ": " + why);
            });
    EXPECT_EQ(files,
              (std::vector<std::string>{ "/t/App.dpr", "/t/inner.dpr", "/t/sub/Real.dpr",
                                         "/t/sub/back.dpr" }));
    std::sort(outside.begin(), outside.end());
    const std::string why = ": skipped: a link to a file outside the folder /t";
    EXPECT_EQ(outside,
              (std::vector<std::string>{ "/t/evil.dpr" + why, "/t/sideways.dpr" + why,
                                         "/t/sub/absolute.dpk" + why, "/t/through.dpr" + why }));
    EXPECT_EQ(unreadable, std::vector<std::string>{});
}

} // namespace
