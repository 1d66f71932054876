#include "cli.h"
#include "platformtexts.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string cliData(const std::string &name)
{
    return dataPath("cli/" + name);
}

struct Result
{
    ExitCode code;
    std::string out;
    std::string err;
};

Result sortCli(std::vector<std::string> args, const std::string &input = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    args.insert(args.begin(), "kelvane-sort");
    const ExitCode code = run(args, out, err, in);
    return { code, out.str(), err.str() };
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// Working copies of fixtures, for the modes that write.
class CliFiles : public testing::Test
{
protected:
    std::string copy(const std::string &fixture)
    {
        const std::string name = dir.filePath(fixture);
        fs::copy_file(toPath(cliData(fixture)), toPath(name));
        fs::permissions(toPath(name), fs::perms::owner_read | fs::perms::owner_write);
        return name;
    }
    // Sets the file's modification time well into the past, so that a rewrite would show.
    static fs::file_time_type age(const std::string &name)
    {
        const fs::file_time_type past = fs::last_write_time(toPath(name)) - std::chrono::hours(72)
                - std::chrono::milliseconds(123);
        fs::last_write_time(toPath(name), past);
        return fs::last_write_time(toPath(name));
    }

    TemporaryDir dir;
};

struct Encoded
{
    const char *encoding;
    std::vector<std::string> options;
};

void PrintTo(const Encoded &c, std::ostream *out)
{
    *out << c.encoding;
}

class CliEncodings : public CliFiles, public testing::WithParamInterface<Encoded>
{
protected:
    std::string unsorted() const { return std::string("unsorted-") + GetParam().encoding + ".dpr"; }
    std::string sorted() const { return std::string("sorted-") + GetParam().encoding + ".dpr"; }
    std::vector<std::string> with(std::vector<std::string> args) const
    {
        args.insert(args.begin(), GetParam().options.begin(), GetParam().options.end());
        return args;
    }
};

} // namespace

TEST_P(CliEncodings, PrintsTheRewriteInTheFilesOwnEncoding)
{
    const Result fromFile = sortCli(with({ cliData(unsorted()) }));
    EXPECT_EQ(fromFile.code, ExitCode::Ok);
    EXPECT_EQ(fromFile.out, fileBytes(cliData(sorted())));
    EXPECT_EQ(fromFile.err, "");

    const Result fromStdin = sortCli(with({}), fileBytes(cliData(unsorted())));
    EXPECT_EQ(fromStdin.code, ExitCode::Ok);
    EXPECT_EQ(fromStdin.out, fileBytes(cliData(sorted())));
}

TEST_P(CliEncodings, RewritesInPlaceOnlyWhatChanges)
{
    const std::string name = copy(unsorted());
    EXPECT_EQ(sortCli(with({ "--check", name })).code, ExitCode::WouldChange);
    EXPECT_EQ(sortCli(with({ "-i", name })).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(name), fileBytes(cliData(sorted())));

    const fs::file_time_type aged = age(name);
    EXPECT_EQ(sortCli(with({ "--in-place", name })).code, ExitCode::Ok);
    EXPECT_EQ(fs::last_write_time(toPath(name)), aged) << "an unchanged file was written";
    const Result check = sortCli(with({ "--check", name }));
    EXPECT_EQ(check.code, ExitCode::Ok);
    EXPECT_EQ(check.out, "");
}

INSTANTIATE_TEST_SUITE_P(
        Fixtures, CliEncodings,
        testing::Values(Encoded{ "utf8", {} }, Encoded{ "utf16le", {} }, Encoded{ "utf16be", {} },
                        Encoded{ "ansi1251", { "--ansi-codepage", "windows-1251" } }),
        [](const testing::TestParamInfo<Encoded> &p) { return std::string(p.param.encoding); });

TEST_F(CliFiles, CheckListsTheFilesThatWouldChangeAndWritesNothing)
{
    const std::string unsorted = copy("unsorted-utf8.dpr");
    const std::string lf = copy("unsorted-utf8-lf.dpr");
    const std::string sorted = copy("sorted-utf8.dpr");
    const Result result = sortCli({ "--check", unsorted, sorted, lf });
    EXPECT_EQ(result.code, ExitCode::WouldChange);
    EXPECT_EQ(result.out, unsorted + ": would be rewritten\n" + lf + ": would be rewritten\n");
    EXPECT_EQ(fileBytes(unsorted), fileBytes(cliData("unsorted-utf8.dpr")));
    EXPECT_EQ(fileBytes(lf), fileBytes(cliData("unsorted-utf8-lf.dpr")));
}

TEST_F(CliFiles, MakesLineBreaksCrLfLikeTheWindowsSave)
{
    const std::string lf = copy("unsorted-utf8-lf.dpr");
    EXPECT_EQ(sortCli({ "-i", lf }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(lf), fileBytes(cliData("sorted-utf8.dpr")));
}

TEST_F(CliFiles, ShowsTheDiff)
{
    const std::string name = cliData("unsorted-utf8.dpr");
    const std::string expected = "--- " + name + "\n+++ " + name
            + "\n"
              "@@ -2,10 +2,10 @@\n"
              " { Учёт заказов склада }\n"
              " uses\n"
              "   Forms,\n"
              "-  Orders in 'Source\\Orders.pas' {OrdersFM},\n"
              "+  Settings  in 'Source\\Base\\Settings.pas',\n"
              "   Customers in 'Source\\Customers.pas' {Клиенты},\n"
              "-  Settings in 'Source\\Base\\Settings.pas';\n"
              "-\n"
              "+  Orders    in 'Source\\Orders.pas' {OrdersFM};\n"
              "+{ Total: 2 customer modules, 1 base modules }\n"
              " {$R *.res}\n"
              " \n"
              " begin\n";
    const Result diff = sortCli({ "--diff", name });
    EXPECT_EQ(diff.code, ExitCode::Ok);
    EXPECT_EQ(diff.out, expected);

    const Result checkDiff = sortCli({ "--check", "--diff", name });
    EXPECT_EQ(checkDiff.code, ExitCode::WouldChange);
    EXPECT_EQ(checkDiff.out, name + ": would be rewritten\n" + expected);

    EXPECT_EQ(sortCli({ "--diff", cliData("sorted-utf8.dpr") }).out, "");
}

// The rewrite damages irregular lines in the block, so the modes that write or judge files
// refuse them unless forced, naming each line; printing only warns.
TEST_F(CliFiles, RefusesToRewriteIrregularLinesUnlessForced)
{
    const std::string name = copy("irregular.dpr");
    const std::string original = fileBytes(name);
    const std::string lines[] = {
        name + ":4: line in the uses block without \" in \" would be re-laid as a unit line",
        name
                + ":5: line in the uses block does not end with \",\" or \";\" and would lose its "
                  "last character",
        name + ":6: line in the uses block without \" in \" would be re-laid as a unit line",
    };
    for (const std::string mode : { "-i", "--check" }) {
        const Result refused = sortCli({ mode, name });
        EXPECT_EQ(refused.code, ExitCode::Error) << mode;
        for (const std::string &line : lines)
            EXPECT_TRUE(contains(refused.err, "kelvane-sort: error: " + line)) << refused.err;
        EXPECT_EQ(fileBytes(name), original) << mode;
    }

    const Result printed = sortCli({ name });
    EXPECT_EQ(printed.code, ExitCode::Ok);
    for (const std::string &line : lines)
        EXPECT_TRUE(contains(printed.err, "kelvane-sort: warning: " + line)) << printed.err;
    EXPECT_TRUE(contains(printed.out, "        in $IFDEF DEBUG,\r\n")) << "printed as rewritten";

    EXPECT_EQ(sortCli({ "--check", "--force", name }).code, ExitCode::WouldChange);
    EXPECT_EQ(sortCli({ "-i", "--force", name }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(name), printed.out);
}

TEST_F(CliFiles, LeavesAFileWithoutABlockAlone)
{
    const std::string name = copy("noblock.dpr");
    const std::string original = fileBytes(name);
    const std::string warning =
            "kelvane-sort: warning: " + name + ": no uses block with project units found\n";
    for (const std::string mode : { "-i", "--check" }) {
        const Result result = sortCli({ mode, name });
        EXPECT_EQ(result.code, ExitCode::Ok) << mode;
        EXPECT_EQ(result.err, warning);
        EXPECT_EQ(fileBytes(name), original) << "not even its line breaks";
    }
    const Result printed = sortCli({ name });
    EXPECT_EQ(printed.code, ExitCode::Ok);
    EXPECT_EQ(printed.out, replaced(original, "\n", "\r\n"));
    EXPECT_EQ(printed.err, warning);
}

TEST_F(CliFiles, ReportsEachFailingFileAndGoesOn)
{
    const std::string missing = dir.filePath("missing.dpr");
    const std::string good = copy("unsorted-utf8.dpr");
    const Result result = sortCli({ missing, good });
    EXPECT_EQ(result.code, ExitCode::Error);
    EXPECT_EQ(result.err,
              "kelvane-sort: error: " + missing + ": Cannot open file \"" + nativeFullPath(missing)
                      + "\". " + platformtexts::noSuchFile + "\n");
    EXPECT_EQ(result.out, fileBytes(cliData("sorted-utf8.dpr")));

    // Read in a code page that does not define all of its bytes, a file could not be written
    // back as it was: refused rather than corrupted.
    const std::string ansi = copy("unsorted-ansi1251.dpr");
    const Result unwritable = sortCli({ "--ansi-codepage", "Shift_JIS", "-i", ansi });
    EXPECT_EQ(unwritable.code, ExitCode::Error);
    EXPECT_EQ(unwritable.err,
              "kelvane-sort: error: " + ansi
                      + ": No mapping for the Unicode character exists in the target multi-byte "
                        "code page\n");
    EXPECT_EQ(fileBytes(ansi), fileBytes(cliData("unsorted-ansi1251.dpr")));
}

struct BadArguments
{
    const char *name;
    std::vector<std::string> args;
    const char *message; // how the error output starts
};

void PrintTo(const BadArguments &c, std::ostream *out)
{
    *out << c.name;
}

class CliArguments : public testing::TestWithParam<BadArguments>
{ };

TEST_P(CliArguments, AreRejectedWithTheReason)
{
    const Result result = sortCli(GetParam().args);
    EXPECT_EQ(result.code, ExitCode::Error);
    EXPECT_TRUE(result.err.starts_with(GetParam().message)) << result.err;
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
        Cases, CliArguments,
        testing::Values(
                BadArguments{ "unknown_long",
                              { "--bogus" },
                              "kelvane-sort: error: Unknown option 'bogus'.\n"
                              "Try 'kelvane-sort --help'.\n" },
                BadArguments{
                        "unknown_short", { "-ix" }, "kelvane-sort: error: Unknown option 'x'.\n" },
                BadArguments{ "missing_value",
                              { "--ansi-codepage" },
                              "kelvane-sort: error: Missing value after '--ansi-codepage'.\n" },
                BadArguments{ "value_for_a_flag",
                              { "--check=yes" },
                              "kelvane-sort: error: Unexpected value after '--check'.\n" },
                BadArguments{
                        "in_place_and_check",
                        { "-i", "--check", "a.dpr" },
                        "kelvane-sort: error: -i cannot be combined with --check or --diff\n" },
                BadArguments{ "unknown_code_page",
                              { "--ansi-codepage", "windows-99999" },
                              "kelvane-sort: error: unknown code page \"windows-99999\"\n" },
                BadArguments{ "empty_code_page",
                              { "--ansi-codepage=" },
                              "kelvane-sort: error: unknown code page \"\"\n" },
                BadArguments{ "stdin_in_place",
                              { "-i" },
                              "kelvane-sort: error: <stdin>: standard input cannot be rewritten "
                              "in place\n" }),
        [](const testing::TestParamInfo<BadArguments> &p) { return std::string(p.param.name); });

TEST(Cli, TakesOptionsTogetherAfterValuesAndBeforeADoubleDash)
{
    const std::string sorted = fileBytes(cliData("sorted-utf8.dpr"));
    EXPECT_EQ(sortCli({ "--", "-" }, fileBytes(cliData("unsorted-utf8.dpr"))).out, sorted);
    EXPECT_EQ(sortCli({ "--ansi-codepage=cp1251", cliData("unsorted-ansi1251.dpr") }).out,
              fileBytes(cliData("sorted-ansi1251.dpr")));
    EXPECT_EQ(sortCli({ "-vi" }).out, "kelvane-sort " + platformtexts::version + "\n");
}

TEST(Cli, HelpListsTheExitCodesAndVersionPrintsTheVersion)
{
    const Result help = sortCli({ "--help" });
    EXPECT_EQ(help.code, ExitCode::Ok);
    EXPECT_TRUE(help.out.starts_with("Usage: kelvane-sort [options] [FILE...]\n"));
    for (const char *line :
         { "  0  Ok", "  1  WouldChange", "  2  Error", "--ansi-codepage <name>" })
        EXPECT_TRUE(contains(help.out, line)) << line;

    const Result version = sortCli({ "--version", "ignored.dpr" });
    EXPECT_EQ(version.code, ExitCode::Ok);
    EXPECT_EQ(version.out, "kelvane-sort " + platformtexts::version + "\n");
}

// ---- The built program -----------------------------------------------------------------------

namespace {

struct Finished
{
    int exitCode;
    std::string out;
};

std::string quoted(const std::string &arg)
{
#ifdef _WIN32
    return '"' + arg + '"';
#else
    return "'" + replaced(arg, "'", "'\\''") + "'";
#endif
}

// Runs the built program through the shell, standard input and output in files.
Finished runProgram(const std::vector<std::string> &args, const std::string &input = {})
{
    const TemporaryDir streams;
    const std::string in = streams.filePath("in"), out = streams.filePath("out");
    EXPECT_TRUE(writeBytes(in, input));
    std::string command = quoted(nativeFullPath(KELVANE_SORT_PROGRAM));
    for (const std::string &arg : args)
        command += " " + quoted(arg);
    command += " < " + quoted(in) + " > " + quoted(out);
#ifdef _WIN32
    const int exitCode = std::system(('"' + command + '"').c_str());
#else
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << status;
    const int exitCode = WEXITSTATUS(status);
#endif
    return { exitCode, fileBytes(out) };
}

} // namespace

TEST_F(CliFiles, TheProgramPassesBytesThroughItsStandardStreamsUnchanged)
{
    const Finished piped = runProgram({}, fileBytes(cliData("unsorted-utf16le.dpr")));
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, fileBytes(cliData("sorted-utf16le.dpr")));
}

TEST_F(CliFiles, TheProgramsExitCodesServeACheckInCi)
{
    const std::string name = copy("unsorted-utf16be.dpr");
    EXPECT_EQ(runProgram({ "--check", name }).exitCode, int(ExitCode::WouldChange));
    EXPECT_EQ(runProgram({ "-i", name }).exitCode, int(ExitCode::Ok));
    EXPECT_EQ(runProgram({ "--check", name }).exitCode, int(ExitCode::Ok));
    EXPECT_EQ(runProgram({ dir.filePath("missing.dpr"), name }).exitCode, int(ExitCode::Error));
}
