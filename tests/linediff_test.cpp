// lineDiff: the exact output on small cases, that it is the shortest diff and applies on random
// ones, and that patch and git apply turn the first file into the second byte for byte.

#include "cli/linediff.h"
#include "tests/namedcase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string label = "My Project.dpr";
const std::string header = "--- \"My Project.dpr\"\n+++ \"My Project.dpr\"\n";

// Lines "l1\n" to "l<count>\n", with the lines numbered in `changed` written "L<n>\n" instead.
std::string numberedLines(int count, std::vector<int> changed = {})
{
    std::string text;
    for (int n = 1; n <= count; ++n) {
        const bool isChanged = std::find(changed.begin(), changed.end(), n) != changed.end();
        text += (isChanged ? "L" : "l") + std::to_string(n) + '\n';
    }
    return text;
}

struct DiffCase
{
    std::string name;
    std::string before;
    std::string after;
    std::string hunks; // the expected diff after its header; empty when there is none
};

void PrintTo(const DiffCase &c, std::ostream *os)
{
    *os << c.name;
}

const DiffCase diffCases[] = {
    { "Identical", "a\nb\n", "a\nb\n", "" },
    { "EmptyBefore", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n" },
    { "EmptyAfter", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n" },
    { "InsertionAtStart", "b\nc\n", "a\nb\nc\n", "@@ -1,2 +1,3 @@\n+a\n b\n c\n" },
    { "BeforeLacksFinalNewline", "a\nb", "a\nb\n",
      "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n" },
    { "AfterLacksFinalNewline", "a\nb\n", "a\nc",
      "@@ -1,2 +1,2 @@\n a\n-b\n+c\n\\ No newline at end of file\n" },
    { "CrLfLinesKeepTheirCr", "one\r\ntwo\r\nthree\r\n", "one\r\n2\r\nthree\r\n",
      "@@ -1,3 +1,3 @@\n one\r\n-two\r\n+2\r\n three\r\n" },
    { "OnlyLineBreaksDiffer", "a\r\nb\r\n", "a\nb\n", "@@ -1,2 +1,2 @@\n-a\r\n-b\r\n+a\n+b\n" },
    { "OneChangeInALongFile", numberedLines(10000), numberedLines(10000, { 5000 }),
      "@@ -4997,7 +4997,7 @@\n l4997\n l4998\n l4999\n-l5000\n+L5000\n l5001\n l5002\n l5003\n" },
    { "ChangesSixLinesApartShareAHunk", numberedLines(20), numberedLines(20, { 4, 11 }),
      "@@ -1,14 +1,14 @@\n l1\n l2\n l3\n-l4\n+L4\n l5\n l6\n l7\n l8\n l9\n l10\n-l11\n+L11\n"
      " l12\n l13\n l14\n" },
    { "ChangesSevenLinesApartMakeTwoHunks", numberedLines(20), numberedLines(20, { 4, 12 }),
      "@@ -1,7 +1,7 @@\n l1\n l2\n l3\n-l4\n+L4\n l5\n l6\n l7\n"
      "@@ -9,7 +9,7 @@\n l9\n l10\n l11\n-l12\n+L12\n l13\n l14\n l15\n" },
};

class LineDiff : public testing::TestWithParam<DiffCase>
{ };

TEST_P(LineDiff, writesTheExpectedHunks)
{
    const DiffCase &c = GetParam();
    EXPECT_EQ(lineDiff(label, c.before, c.after), c.hunks.empty() ? "" : header + c.hunks);
}

// A scratch folder holding the file as `before` and the diff beside it.
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string &caseName)
        : m_folder(std::filesystem::path(testing::TempDir())
                   / ("linediff-" + caseName + '-' + std::to_string(std::random_device()())))
    {
        std::filesystem::create_directories(m_folder);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_folder); }

    void write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string &name) const
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        if (!in)
            return "(missing)";
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Runs a shell command in the folder; its exit status.
    int run(const std::string &command) const
    {
        // Stop git at the folder, whatever repository the temporary folder may lie in.
        return std::system(("cd '" + m_folder.string() + "' && GIT_CEILING_DIRECTORIES='"
                            + m_folder.parent_path().string() + "' " + command)
                                   .c_str());
    }

private:
    std::filesystem::path m_folder;
};

bool haveTool(const std::string &tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes the case's `before` and its diff to a scratch folder, applies the diff there with
// `command` (from `tool`), and checks that the file holds `after`.
void checkApplies(const DiffCase &c, const std::string &tool, const std::string &command)
{
    if (!haveTool(tool))
        GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs it)";
    const ScratchFolder scratch(c.name);
    scratch.write(label, c.before);
    scratch.write("change.diff", lineDiff(label, c.before, c.after));
    EXPECT_EQ(scratch.run(command), 0);
    EXPECT_EQ(scratch.read(label), c.after);
}

class LineDiffApplies : public testing::TestWithParam<DiffCase>
{ };

TEST_P(LineDiffApplies, withPatch)
{
    checkApplies(GetParam(), "patch", "patch -p0 -s --no-backup-if-mismatch -i change.diff");
}

TEST_P(LineDiffApplies, withGitApply)
{
    checkApplies(GetParam(), "git", "git apply -p0 --whitespace=nowarn change.diff");
}

std::vector<DiffCase> casesWithADiff()
{
    std::vector<DiffCase> cases;
    std::copy_if(std::begin(diffCases), std::end(diffCases), std::back_inserter(cases),
                 [](const DiffCase &c) { return !c.hunks.empty(); });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, LineDiff, testing::ValuesIn(diffCases), CaseName());
INSTANTIATE_TEST_SUITE_P(Cases, LineDiffApplies, testing::ValuesIn(casesWithADiff()), CaseName());

TEST(LineDiffLabel, quotedOnlyWhenAByteWouldBreakTheHeader)
{
    EXPECT_EQ(lineDiff("src/Project.dpr", "a\n", "b\n"),
              "--- src/Project.dpr\n+++ src/Project.dpr\n@@ -1 +1 @@\n-a\n+b\n");
    const std::string quoted = R"("a\"b\\c\td\ne\001.dpr")";
    EXPECT_EQ(lineDiff("a\"b\\c\td\ne\x01.dpr", "a\n", "b\n"),
              "--- " + quoted + "\n+++ " + quoted + "\n@@ -1 +1 @@\n-a\n+b\n");
}

std::vector<std::string> splitAfterLf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + '\n');
    return lines;
}

// Applies a diff of whole lines to `before`, checking every context and deleted line and the
// counts in each hunk's header; the lines of every hunk are counted into `edits`.
std::string applyDiff(const std::string &before, const std::string &diff, std::size_t &edits)
{
    const std::vector<std::string> original = splitAfterLf(before);
    const std::vector<std::string> lines = splitAfterLf(diff);
    std::string after;
    std::size_t next = 0; // the first original line not yet copied
    std::size_t counted = 0, expected = 0;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        const std::string body = line.substr(1);
        if (line.rfind("@@ -", 0) == 0) {
            EXPECT_EQ(counted, expected) << "lines of the hunk before " << line;
            char *end = nullptr;
            const std::size_t start = std::strtoul(line.c_str() + 4, &end, 10);
            expected = *end == ',' ? std::strtoul(end + 1, nullptr, 10) : 1;
            counted = 0;
            for (const std::size_t to = expected == 0 ? start : start - 1; next < to; ++next)
                after += original.at(next);
        } else if (line[0] == '+') {
            after += body;
            ++edits;
        } else {
            EXPECT_EQ(original.at(next++), body) << "at line " << next;
            edits += line[0] == '-';
            ++counted;
            if (line[0] == ' ')
                after += body;
        }
    }
    EXPECT_EQ(counted, expected) << "lines of the last hunk";
    for (; next < original.size(); ++next)
        after += original[next];
    return after;
}

std::size_t longestCommonSubsequence(const std::vector<std::string> &a,
                                     const std::vector<std::string> &b)
{
    std::vector<std::vector<std::size_t>> length(a.size() + 1,
                                                 std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            length[i][j] = a[i - 1] == b[j - 1] ? length[i - 1][j - 1] + 1
                                                : std::max(length[i - 1][j], length[i][j - 1]);
    return length[a.size()][b.size()];
}

// Few distinct lines, so that matches are plentiful and ambiguous, and lengths that differ a
// lot, so that the searches meet near every edge of the edit graph.
TEST(LineDiffRandom, isTheShortestDiffAndApplies)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        const auto randomText = [&random](std::size_t lines, int alphabet) {
            std::string text;
            for (std::size_t i = 0; i < lines; ++i)
                text += char('a' + random() % unsigned(alphabet)) + std::string("\n");
            return text;
        };
        const int alphabet = 1 + int(random() % 4);
        const std::string before = randomText(random() % 30, alphabet);
        const std::string after = randomText(random() % 30, alphabet);
        SCOPED_TRACE(testing::Message() << "before:\n" << before << "after:\n" << after);
        std::size_t edits = 0;
        ASSERT_EQ(applyDiff(before, lineDiff(label, before, after), edits), after);
        const std::vector<std::string> a = splitAfterLf(before), b = splitAfterLf(after);
        ASSERT_EQ(edits, a.size() + b.size() - 2 * longestCommonSubsequence(a, b));
    }
}

// A file reordered throughout costs more edits than the search spends: the diff it settles for
// must still be right.
TEST(LineDiffRandom, appliesWhenTheSearchGivesUp)
{
    std::vector<std::string> lines(20000);
    for (std::size_t n = 0; n < lines.size(); ++n)
        lines[n] = "unit" + std::to_string(n) + '\n';
    std::string before;
    for (const std::string &line : lines)
        before += line;
    std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
    std::string after;
    for (const std::string &line : lines)
        after += line;
    std::size_t edits = 0;
    EXPECT_EQ(applyDiff(before, lineDiff(label, before, after), edits), after);
}

} // namespace
