#include "cli/cli.h"
#include "files/disk.h"
#include "files/walk.h"
#include "tests/clirun.h"
#include "tests/namedcase.h"
#include "tests/platformtexts.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string cliData(const std::string &name)
{
    return dataPath("cli/" + name);
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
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

// ---- Line breaks ------------------------------------------------------------------------------

namespace {

std::string sortedUtf8()
{
    return fileBytes(cliData("sorted-utf8.dpr"));
}

std::string withLf(const std::string &crlf)
{
    return replaced(crlf, "\r\n", "\n");
}

struct Breaks : NamedCase
{
    std::string input;
    bool keep; // --keep-line-breaks
    std::string written; // what -i writes and the plain command prints
    const char *check; // what --check says after the file's name; empty when it passes
};

class CliLineBreaks : public CliFiles, public testing::WithParamInterface<Breaks>
{ };

} // namespace

// Every mode writes and compares the same bytes, and a file written once passes --check with
// the same options.
TEST_P(CliLineBreaks, AreKeptOnlyWhenAllAreLfAndAsked)
{
    const Breaks &c = GetParam();
    std::vector<std::string> options;
    if (c.keep)
        options.push_back("--keep-line-breaks");
    const auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), options.begin(), options.end());
        return args;
    };
    const std::string name = dir.filePath("Project.dpr");
    ASSERT_TRUE(writeBytes(name, c.input));

    EXPECT_EQ(sortCli(with({}), c.input).out, c.written);
    const Result check = sortCli(with({ "--check", name }));
    EXPECT_EQ(check.out, *c.check ? name + ": " + c.check + "\n" : "");
    EXPECT_EQ(check.code, *c.check ? ExitCode::WouldChange : ExitCode::Ok);
    EXPECT_EQ(fileBytes(name), c.input);

    EXPECT_EQ(sortCli(with({ "-i", name })).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(name), c.written);
    EXPECT_EQ(sortCli(with({ "--check", name })).code, ExitCode::Ok);
}

INSTANTIATE_TEST_SUITE_P(
        Files, CliLineBreaks,
        testing::Values(Breaks{ "SortedLfKept", withLf(sortedUtf8()), true, withLf(sortedUtf8()),
                                "" },
                        Breaks{ "SortedLfByDefault", withLf(sortedUtf8()), false, sortedUtf8(),
                                "line breaks would change from LF to CR LF" },
                        Breaks{ "UnsortedLfKept", fileBytes(cliData("unsorted-utf8-lf.dpr")), true,
                                withLf(sortedUtf8()), "would be rewritten" },
                        Breaks{ "SortedCrLfKept", sortedUtf8(), true, sortedUtf8(), "" },
                        Breaks{ "MixedMadeCrLf", replaced(sortedUtf8(), "uses\r\n", "uses\n"), true,
                                sortedUtf8(), "line breaks would change from mixed to CR LF" },
                        Breaks{ "LoneCrMadeCrLf", replaced(sortedUtf8(), "\r\n", "\r"), true,
                                sortedUtf8(), "line breaks would change from CR to CR LF" },
                        // Two bytes a break: an LF in UTF-16 is found as a code unit, not a byte.
                        Breaks{ "Utf16LfKept",
                                replaced(fileBytes(cliData("sorted-utf16le.dpr")),
                                         std::string("\r\0\n\0", 4), std::string("\n\0", 2)),
                                true,
                                replaced(fileBytes(cliData("sorted-utf16le.dpr")),
                                         std::string("\r\0\n\0", 4), std::string("\n\0", 2)),
                                "" }),
        CaseName());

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

// A folder stands for the project and package files below it, in any letter case, in the
// ordinal order of their names as printed; not for those in folders starting with "." or
// behind a link to a folder. A file named directly is taken whatever its name.
TEST_F(CliFiles, AFolderStandsForTheProjectAndPackageFilesBelowIt)
{
    const std::string root = dir.filePath("tree");
    for (const char *file :
         { "App.dpr", "App/Main.DPR", "App/Pkg.dpk", "App/notes.txt", "App/Unit.pas",
           ".git/Git.dpr", "App/.backup/Old.dpr", "Zed.Dpk", "b/\xC3\xA4.dpr" })
        putFile(root, file, "program X;\r\n");
    putFile(dir.filePath("outside"), "Linked.dpr", "program Linked;\r\n");
    const bool linked = linkFolder(dir.filePath("outside"), root + "/App/link");
    std::vector<std::string> unreadable;
    RealDisk disk;
    const auto walk = [&](const std::string &argument) {
        return filesOf(
                       disk, argument,
                       [&](const std::string &name, const std::string &) {
                           unreadable.push_back(name);
                       },
                       [](const std::string &, const std::string &) {})
                .names;
    };
    for (const std::string &argument : { root, root + "/" }) {
        EXPECT_EQ(walk(argument),
                  (std::vector<std::string>{ root + "/App.dpr", root + "/App/Main.DPR",
                                             root + "/App/Pkg.dpk", root + "/Zed.Dpk",
                                             root + "/b/\xC3\xA4.dpr" }))
                << argument << (linked ? " with a link" : "");
    }
    EXPECT_EQ(walk(root + "/App/notes.txt"), std::vector<std::string>{ root + "/App/notes.txt" });
    EXPECT_EQ(walk("-"), std::vector<std::string>{ "-" });
    EXPECT_EQ(unreadable, std::vector<std::string>{});

    // A folder named is walked even when its name starts with ".".
    EXPECT_EQ(walk(root + "/App/.backup"),
              std::vector<std::string>{ root + "/App/.backup/Old.dpr" });
    fs::create_directory(toPath(dir.filePath("empty")));
    const Result none = sortCli({ "--check", dir.filePath("empty") });
    EXPECT_EQ(none.code, ExitCode::Ok);
    EXPECT_EQ(none.err,
              "kelvane-sort: note: " + dir.filePath("empty")
                      + ": nothing to do: no .dpr or .dpk file below this folder\n");
}

// A link in a tree may lead anywhere the user can write: in a folder walk, a link to a file is
// taken only when it leads inside the folder named, in every mode; a file named directly is
// followed wherever it points, as the user asked for it.
TEST_F(CliFiles, AWalkSkipsLinksToFilesOutsideTheFolderNamed)
{
    const std::string repo = dir.filePath("repo"), outside = dir.filePath("outside");
    putFile(outside, "Victim.dpr", fileBytes(cliData("unsorted-utf8.dpr")));
    putFile(repo, "Real/Inner.dpr", fileBytes(cliData("unsorted-utf8.dpr")));
    std::error_code error;
    fs::create_symlink("../outside/Victim.dpr", toPath(repo + "/evil.dpr"), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    fs::create_symlink("Real/Inner.dpr", toPath(repo + "/inner.dpr"));
    // Notes in the order of the names, and a file reached by a link as well as by its own
    // name worked on once, under its own.
    const std::string note = "kelvane-sort: note: " + repo
            + "/evil.dpr: skipped: a link to a file outside the folder " + repo
            + "\nkelvane-sort: note: " + repo
            + "/inner.dpr: skipped: a link to the file worked on as " + repo + "/Real/Inner.dpr\n";

    const Result check = sortCli({ "--check", repo });
    EXPECT_EQ(check.out, repo + "/Real/Inner.dpr: would be rewritten\n");
    EXPECT_EQ(check.err, note);
    EXPECT_EQ(check.code, ExitCode::WouldChange);

    const Result inPlace = sortCli({ "-i", repo });
    EXPECT_EQ(inPlace.err, note + "kelvane-sort: " + repo + "/Real/Inner.dpr: rewritten\n");
    EXPECT_EQ(inPlace.code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(outside + "/Victim.dpr"), fileBytes(cliData("unsorted-utf8.dpr")));
    EXPECT_EQ(fileBytes(repo + "/Real/Inner.dpr"), fileBytes(cliData("sorted-utf8.dpr")));

    EXPECT_EQ(sortCli({ "-i", repo + "/evil.dpr" }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(outside + "/Victim.dpr"), fileBytes(cliData("sorted-utf8.dpr")));
}

// The disk's listing gives each name's kind as the system lists it, links told apart and
// followed, so that a walk asks nothing more of an ordinary file or folder; a folder that is not
// there is an error of that kind.
TEST_F(CliFiles, TheDiskListsEachNameWithWhatItIs)
{
    const std::string tree = dir.filePath("tree");
    putFile(tree, "a.pas", "unit A;\r\n");
    putFile(tree, "sub/b.pas", "unit B;\r\n");
    putFile(tree, ".hidden/c.pas", "unit C;\r\n");
    RealDisk disk;
    // What the listing of `tree` says of each name: its kind, and "link" for a link.
    const auto listed = [&] {
        std::error_code error;
        const auto entries = disk.list(toPath(tree), error);
        EXPECT_FALSE(error) << error.message();
        std::map<std::string, std::string> said;
        for (const DiskInterface::Entry &entry :
             entries.value_or(std::vector<DiskInterface::Entry>{}))
            said[entry.name] = std::to_string(int(entry.kind)) + (entry.isLink ? " link" : "");
        return said;
    };
    const std::string file = std::to_string(int(DiskInterface::Kind::File));
    const std::string folder = std::to_string(int(DiskInterface::Kind::Folder));
    const std::string missing = std::to_string(int(DiskInterface::Kind::Missing));
    std::map<std::string, std::string> expected{ { "a.pas", file },
                                                 { "sub", folder },
                                                 { ".hidden", folder } };
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(disk.kindOf(toPath(tree + "/a.pas")), DiskInterface::Kind::File);
    EXPECT_EQ(disk.kindOf(toPath(tree + "/sub")), DiskInterface::Kind::Folder);
    EXPECT_EQ(disk.kindOf(toPath(tree + "/none")), DiskInterface::Kind::Missing);

    std::error_code error;
    EXPECT_FALSE(disk.list(toPath(tree + "/none"), error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();

    fs::create_symlink("a.pas", toPath(tree + "/toFile"), error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    fs::create_directory_symlink("sub", toPath(tree + "/toFolder"));
    fs::create_symlink("gone.pas", toPath(tree + "/nowhere"));
    expected["toFile"] = file + " link";
    expected["toFolder"] = folder + " link";
    expected["nowhere"] = missing + " link";
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(disk.kindOf(toPath(tree + "/toFolder")), DiskInterface::Kind::Folder);
    EXPECT_EQ(disk.kindOf(toPath(tree + "/nowhere")), DiskInterface::Kind::Missing);
    EXPECT_EQ(disk.resolve(toPath(tree + "/toFile")), disk.resolve(toPath(tree + "/a.pas")));
    EXPECT_EQ(disk.resolve(toPath(tree + "/toFolder/b.pas")),
              disk.resolve(toPath(tree + "/sub/b.pas")));
    EXPECT_EQ(disk.resolve(toPath(tree + "/nowhere")), std::nullopt);
}

// A name holding what would break a line is printed quoted, the way git quotes paths, in
// findings, in the files --check lists and in errors: one message is always one line.
TEST_F(CliFiles, QuotesNamesThatWouldBreakALine)
{
    const std::string tree = dir.filePath("tree");
    std::error_code error;
    fs::create_directories(toPath(tree), error);
    if (!writeBytes(tree + "/a\nb.dpr", fileBytes(cliData("unsorted-utf8.dpr"))))
        GTEST_SKIP() << "no newline in a file name here";
    ASSERT_TRUE(writeBytes(tree + "/l\tx\xFF.dpr", "program X;\r\nuses\r\n  A in 'A.pas';\r\n"));
    const Result check = sortCli({ "--check", tree });
    EXPECT_EQ(check.out,
              "\"" + tree + "/a\\nb.dpr\": would be rewritten\n\"" + tree
                      + "/l\\tx\\377.dpr\": would be rewritten\n");

    const Result lint = sortCli({ "--lint", tree + "/l\tx\xFF.dpr" });
    EXPECT_EQ(lint.out, "\"" + tree + "/l\\tx\\377.dpr\":3: unit file not found: 'A.pas'\n");

    const std::string gone = tree + "/gone\r.dpr";
    const Result missing = sortCli({ "--check", gone });
    EXPECT_EQ(missing.err,
              "kelvane-sort: error: \"" + tree + "/gone\\r.dpr\": Cannot open file \""
                      + nativeFullPath(tree) + "/gone\\r.dpr\". " + platformtexts::noSuchFile
                      + "\n");
}

// What the user can do about a failure is said with it: a read-only file, the size limit with
// the file's size, a "\" where the system separates folders with "/", an empty name.
TEST_F(CliFiles, SaysWhatHelpsWithAFailure)
{
    const std::string readOnly = copy("unsorted-utf8.dpr");
    fs::permissions(toPath(readOnly), fs::perms::owner_read | fs::perms::group_read);
    const Result rewrite = sortCli({ "-i", readOnly });
    EXPECT_EQ(rewrite.err,
              "kelvane-sort: error: " + readOnly + ": Cannot create file \""
                      + nativeFullPath(readOnly) + "\". The file is read-only\n");
    EXPECT_EQ(rewrite.code, ExitCode::Error);
    EXPECT_EQ(fileBytes(readOnly), fileBytes(cliData("unsorted-utf8.dpr")));

    const std::string huge = dir.filePath("Huge.dpr");
    ASSERT_TRUE(writeBytes(huge, "program Huge;\r\n"));
    fs::resize_file(toPath(huge), 18035507); // 17.2 MiB of zero bytes, each one character
    EXPECT_EQ(sortCli({ "--check", huge }).err,
              "kelvane-sort: error: " + huge
                      + ": Text exceeds memo capacity (the limit is 16 Mi characters with CR LF "
                        "breaks; the file holds 17.2 MiB)\n");

    const Result empty = sortCli({ "--check", "", readOnly });
    EXPECT_TRUE(
            empty.err.starts_with("kelvane-sort: error: \"\": an empty file name names no file\n"))
            << empty.err;
    EXPECT_EQ(empty.code, ExitCode::Error);

    const std::string windowsName = dir.filePath("src\\App.dpr");
    const std::string hint = fs::path::preferred_separator == '\\'
            ? ""
            : " (\\ is not a folder separator here; write /)";
    EXPECT_TRUE(sortCli({ "--check", windowsName }).err.ends_with(hint + "\n"));
    if (fs::path::preferred_separator == '\\')
        return; // there the name leads into a folder "src" that does not exist
    ASSERT_TRUE(writeBytes(windowsName, "program App;\r\n"));
    EXPECT_FALSE(contains(sortCli({ "--lint", windowsName }).err, "separator"));
}

TEST_F(CliFiles, MakesLineBreaksCrLfLikeTheWindowsSave)
{
    const std::string lf = copy("unsorted-utf8-lf.dpr");
    EXPECT_EQ(sortCli({ "-i", lf }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(lf), fileBytes(cliData("sorted-utf8.dpr")));
}

// The diff is of the bytes, CR kept, so that it applies to the file as it is; a UTF-16 file's
// diff is of its text in UTF-8, and says so.
TEST_F(CliFiles, ShowsTheDiff)
{
    const std::string name = cliData("unsorted-utf8.dpr");
    const std::string hunks = "@@ -2,10 +2,10 @@\n"
                              " { Учёт заказов склада }\r\n"
                              " uses\r\n"
                              "   Forms,\r\n"
                              "-  Orders in 'Source\\Orders.pas' {OrdersFM},\r\n"
                              "+  Settings  in 'Source\\Base\\Settings.pas',\r\n"
                              "   Customers in 'Source\\Customers.pas' {Клиенты},\r\n"
                              "-  Settings in 'Source\\Base\\Settings.pas';\r\n"
                              "-\r\n"
                              "+  Orders    in 'Source\\Orders.pas' {OrdersFM};\r\n"
                              "+{ Total: 2 customer modules, 1 base modules }\r\n"
                              " {$R *.res}\r\n"
                              " \r\n"
                              " begin\r\n";
    const std::string expected = "--- " + name + "\n+++ " + name + "\n" + hunks;
    const Result diff = sortCli({ "--diff", name });
    EXPECT_EQ(diff.code, ExitCode::Ok);
    EXPECT_EQ(diff.out, expected);

    const Result checkDiff = sortCli({ "--check", "--diff", name });
    EXPECT_EQ(checkDiff.code, ExitCode::WouldChange);
    EXPECT_EQ(checkDiff.out, name + ": would be rewritten\n" + expected);

    EXPECT_EQ(sortCli({ "--diff", cliData("sorted-utf8.dpr") }).out, "");

    const std::string utf16 = cliData("unsorted-utf16be.dpr");
    EXPECT_EQ(
            sortCli({ "--diff", utf16 }).out,
            utf16
                    + ": UTF-16 text shown in UTF-8; this diff does not apply to the file itself\n"
                      "--- "
                    + utf16 + "\n+++ " + utf16 + "\n" + hunks);
}

// A change of line breaks alone is named, not shown as a diff of every line.
TEST_F(CliFiles, SaysWhenOnlyTheLineBreaksWouldChange)
{
    const std::string name = dir.filePath("sorted-lf.dpr");
    ASSERT_TRUE(writeBytes(name, replaced(fileBytes(cliData("sorted-utf8.dpr")), "\r\n", "\n")));
    const std::string said = name + ": line breaks would change from LF to CR LF\n";
    const Result diff = sortCli({ "--diff", name });
    EXPECT_EQ(diff.code, ExitCode::Ok);
    EXPECT_EQ(diff.out, said);
    const Result checkDiff = sortCli({ "--check", "--diff", name });
    EXPECT_EQ(checkDiff.code, ExitCode::WouldChange);
    EXPECT_EQ(checkDiff.out, said);

    // Where the units move too, the diff follows the line that names the change of breaks.
    const std::string unsorted = cliData("unsorted-utf8-lf.dpr");
    const Result both = sortCli({ "--diff", unsorted });
    EXPECT_TRUE(
            both.out.starts_with(unsorted + ": line breaks would change from LF to CR LF\n--- "))
            << both.out;
}

// -i names each file it rewrote, on standard error, and -q silences that and the notes.
TEST_F(CliFiles, InPlaceNamesWhatItRewroteUnlessQuiet)
{
    const std::string unsorted = copy("unsorted-utf8.dpr");
    const std::string sorted = copy("sorted-utf8.dpr");
    const std::string noUnits = copy("noblock.dpr");
    const Result told = sortCli({ "-i", unsorted, sorted, noUnits });
    EXPECT_EQ(told.code, ExitCode::Ok);
    EXPECT_EQ(told.err,
              "kelvane-sort: " + unsorted + ": rewritten\nkelvane-sort: note: " + noUnits
                      + ": nothing to do: the uses clause names no unit with its path\n");
    EXPECT_EQ(told.out, "");

    const std::string again = copy("unsorted-utf16le.dpr");
    for (const char *quiet : { "-q", "--quiet" }) {
        const Result silent = sortCli({ "-i", quiet, again, noUnits });
        EXPECT_EQ(silent.code, ExitCode::Ok);
        EXPECT_EQ(silent.err, "") << quiet;
    }
    EXPECT_EQ(fileBytes(again), fileBytes(cliData("sorted-utf16le.dpr")));
    EXPECT_EQ(sortCli({ "-q", dir.filePath("missing.dpr") }).code, ExitCode::Error);
    EXPECT_NE(sortCli({ "-q", dir.filePath("missing.dpr") }).err, "") << "errors still show";
}

// Lines of the block that are not unit lines stay as they are, so every mode takes such a file.
TEST_F(CliFiles, SortsAroundLinesThatAreNotUnitLines)
{
    const std::string name = copy("irregular.dpr");
    const std::string expected = "\xEF\xBB\xBFprogram Tools;\r\nuses\r\n"
                                 "  Main  in 'Main.pas' {MainFM},\r\n  {$IFDEF DEBUG}\r\n"
                                 "  Trace in 'Debug\\Trace.pas',\r\n  {$ENDIF}\r\n"
                                 "  About in 'About.pas';\r\n"
                                 "{ Total: 3 customer modules, 0 base modules }\r\n{$R *.res}\r\n"
                                 "\r\nbegin\r\nend.\r\n";
    const Result printed = sortCli({ name });
    EXPECT_EQ(printed.code, ExitCode::Ok);
    EXPECT_EQ(printed.out, expected);
    EXPECT_EQ(printed.err, "");
    const Result check = sortCli({ "--check", name });
    EXPECT_EQ(check.code, ExitCode::WouldChange);
    EXPECT_EQ(check.out, name + ": would be rewritten\n");
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(sortCli({ "-i", name }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(name), expected);
    EXPECT_EQ(sortCli({ "--check", name }).code, ExitCode::Ok);
}

// A code page with two byte pairs for one character (the NEC and IBM duplicates of Shift_JIS,
// the duplicates of Big5) gives a sorted file other bytes when encoded again: it is judged by
// its text and its line breaks, so it is neither reported nor touched.
TEST_F(CliFiles, JudgesASortedFileByItsTextNotByItsBytesEncodedAgain)
{
    const struct
    {
        const char *codePage;
        const char *duplicate; // the pair Windows does not write for its character
    } cases[] = {
        { "932", "\xEE\xEF" }, // U+2170, which Windows writes as FA 40
        { "932", "\xED\x40" }, // U+7E8A, which Windows writes as FA 5C
    };
    for (const auto &c : cases) {
        const Result sorted =
                sortCli({ "--ansi-codepage", c.codePage, "-" },
                        "program P;\r\nuses\r\n  Zeta in 'Zeta.pas',\r\n"
                        "  Alpha in 'Alpha.pas';\r\n\r\n{$R *.res}\r\nbegin\r\nend.\r\n");
        ASSERT_EQ(sorted.code, ExitCode::Ok) << sorted.err;
        const std::string name = dir.filePath("P.dpr");
        ASSERT_TRUE(writeBytes(name,
                               replaced(sorted.out, "program P;\r\n",
                                        "program P;\r\n{ " + std::string(c.duplicate) + " }\r\n")));
        const std::string bytes = fileBytes(name);
        const fs::file_time_type written = age(name);
        for (const char *mode : { "--check", "--diff", "-i" }) {
            const Result result = sortCli({ "--ansi-codepage", c.codePage, mode, name });
            EXPECT_EQ(result.code, ExitCode::Ok) << mode << " " << c.duplicate;
            EXPECT_EQ(result.out + result.err, "") << mode << " " << c.duplicate;
        }
        EXPECT_EQ(fileBytes(name), bytes);
        EXPECT_EQ(fs::last_write_time(toPath(name)), written);
    }
}

TEST_F(CliFiles, LeavesAFileWithoutProjectUnitsAlone)
{
    const std::string name = copy("noblock.dpr");
    const std::string original = fileBytes(name);
    const std::string note = "kelvane-sort: note: " + name
            + ": nothing to do: the uses clause names no unit with its path\n";
    for (const std::string mode : { "-i", "--check" }) {
        const Result result = sortCli({ mode, name });
        EXPECT_EQ(result.code, ExitCode::Ok) << mode;
        EXPECT_EQ(result.err, note);
        EXPECT_EQ(fileBytes(name), original) << "not even its line breaks";
    }
    const Result printed = sortCli({ name });
    EXPECT_EQ(printed.code, ExitCode::Ok);
    EXPECT_EQ(printed.out, replaced(original, "\n", "\r\n"));
    EXPECT_EQ(printed.err, note);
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
                      + ": line 2: No mapping for the Unicode character exists in the target "
                        "multi-byte code page\n");
    EXPECT_EQ(fileBytes(ansi), fileBytes(cliData("unsorted-ansi1251.dpr")));
}

namespace {

struct Undecodable : NamedCase
{
    std::string bytes;
    std::vector<std::string> options;
    int line;
};

class CliUndecodable : public testing::TestWithParam<Undecodable>
{ };

} // namespace

// A file that cannot be decoded is refused with the line of the first bytes to blame.
TEST_P(CliUndecodable, NamesTheLine)
{
    const Undecodable &c = GetParam();
    std::vector<std::string> args = c.options;
    args.push_back("--check");
    const Result result = sortCli(args, c.bytes);
    EXPECT_EQ(result.code, ExitCode::Error);
    EXPECT_EQ(result.err,
              "kelvane-sort: error: <stdin>: line " + std::to_string(c.line)
                      + ": No mapping for the Unicode character exists in the target multi-byte "
                        "code page\n");
}

INSTANTIATE_TEST_SUITE_P(
        Files, CliUndecodable,
        testing::Values(
                Undecodable{ "Utf8FirstLine", "\xEF\xBB\xBFprogram \xC3;\r\nuses\r\n", {}, 1 },
                Undecodable{ "Utf8CrLf",
                             "\xEF\xBB\xBFprogram P;\r\nuses\r\n  A in '\xE2\x82.pas';\r\n",
                             {},
                             3 },
                Undecodable{ "Utf8LoneBreaksAndNoLastBreak",
                             "\xEF\xBB\xBFprogram P;\nuses\r\r\n  A in 'A.pas';\n\xFF",
                             {},
                             5 },
                // A lead byte with no trail byte: the pair is cut by the break after it.
                Undecodable{ "ShiftJisCutPair",
                             "program P;\r\nuses \x82\r\n  A in 'A.pas';\r\n",
                             { "--ansi-codepage", "Shift_JIS" },
                             2 }),
        CaseName());

struct BadArguments : NamedCase
{
    std::vector<std::string> args;
    const char *message; // how the error output starts
};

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
                              "kelvane-sort: error: unknown code page \"windows-99999\"; give a "
                              "Windows ANSI code page as 1251, cp1251 or windows-1251" },
                BadArguments{ "empty_code_page",
                              { "--ansi-codepage=" },
                              "kelvane-sort: error: unknown code page \"\"; give" },
                BadArguments{ "lint_and_check",
                              { "--lint", "--check", "a.dpr" },
                              "kelvane-sort: error: --lint cannot be combined with -i, --check or "
                              "--diff\n" },
                BadArguments{ "lint_unknown_value",
                              { "--lint=all", "a.dpr" },
                              "kelvane-sort: error: unknown value \"all\" for --lint; the only one "
                              "is \"case\"\n" },
                BadArguments{ "format_unknown",
                              { "--lint", "--format=xml", "a.dpr" },
                              "kelvane-sort: error: unknown value \"xml\" for --format; give "
                              "text, github or sarif\n" },
                BadArguments{ "format_empty",
                              { "--check", "--format=", "a.dpr" },
                              "kelvane-sort: error: unknown value \"\" for --format; give" },
                BadArguments{ "format_missing_value",
                              { "--check", "a.dpr", "--format" },
                              "kelvane-sort: error: Missing value after '--format'.\n" },
                BadArguments{ "format_when_sorting",
                              { "--format=github", "a.dpr" },
                              "kelvane-sort: error: --format goes with --lint or --check only, "
                              "and not with --diff\n" },
                BadArguments{ "format_in_place",
                              { "-i", "--format=text", "a.dpr" },
                              "kelvane-sort: error: --format goes with --lint or --check only" },
                BadArguments{ "format_with_diff",
                              { "--check", "--diff", "--format=sarif", "a.dpr" },
                              "kelvane-sort: error: --format goes with --lint or --check only" },
                BadArguments{ "keep_first_without_name",
                              { "a.dpr", "--keep-first" },
                              "kelvane-sort: error: Missing value after '--keep-first'.\n" },
                BadArguments{ "keep_first_empty",
                              { "--keep-first=", "a.dpr" },
                              "kelvane-sort: error: --keep-first needs the name of a unit\n" },
                BadArguments{ "stdin_in_place",
                              { "-i" },
                              "kelvane-sort: error: <stdin>: standard input cannot be rewritten "
                              "in place\n" }),
        CaseName());

namespace {

struct Terminal : NamedCase
{
    std::vector<std::string> args;
    Terminals terminals;
    bool tells; // the hint is printed before the input is read
    std::string fixture = "utf8"; // cli/unsorted-*.dpr and cli/sorted-*.dpr
    std::size_t markShown = 3; // the sorted file's bytes printed from this one on
};

class CliTerminal : public testing::TestWithParam<Terminal>
{ };

} // namespace

// Someone who runs the bare command at a terminal is told what it waits for; a pipe, a file
// named "-" on purpose and -q are not. A terminal that shows the output is not given the
// byte-order mark, which it would show as a character; a file or a pipe is given every byte.
TEST_P(CliTerminal, HintsThatStandardInputIsReadAndShowsNoMark)
{
    const Terminal &c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "kelvane-sort");
    std::istringstream in(fileBytes(cliData("unsorted-" + c.fixture + ".dpr")));
    std::ostringstream out, err;
    EXPECT_EQ(run(args, out, err, in, c.terminals), ExitCode::Ok);
    EXPECT_EQ(err.str(),
              c.tells ? "kelvane-sort: reading a project file from standard input; end it with "
                        "Ctrl-D (Ctrl-Z, Enter on Windows), or see 'kelvane-sort --help'\n"
                      : "");
    const std::string sorted = fileBytes(cliData("sorted-" + c.fixture + ".dpr"));
    EXPECT_EQ(out.str(), c.terminals.out ? sorted.substr(c.markShown) : sorted);
}

INSTANTIATE_TEST_SUITE_P(
        Cases, CliTerminal,
        testing::Values(Terminal{ "NoFileAtATerminal", {}, { true, true }, true },
                        Terminal{ "NoFileFromAPipe", {}, {}, false },
                        Terminal{ "DashNamedAtATerminal", { "-" }, { true, false }, false },
                        Terminal{ "QuietAtATerminal", { "-q" }, { true, false }, false },
                        Terminal{ "Utf16ToATerminal", {}, { false, true }, false, "utf16le", 2 },
                        Terminal{ "AnsiToATerminal", {}, { false, true }, false, "ansi1251", 0 }),
        CaseName());

TEST(Cli, TakesOptionsTogetherAfterValuesAndBeforeADoubleDash)
{
    const std::string sorted = fileBytes(cliData("sorted-utf8.dpr"));
    EXPECT_EQ(sortCli({ "--", "-" }, fileBytes(cliData("unsorted-utf8.dpr"))).out, sorted);
    for (const char *form : { "--ansi-codepage=cp1251", "--ansi-codepage=1251",
                              "--ansi-codepage=WINDOWS-1251", "--ansi-codepage=Cp1251" })
        EXPECT_EQ(sortCli({ form, cliData("unsorted-ansi1251.dpr") }).out,
                  fileBytes(cliData("sorted-ansi1251.dpr")))
                << form;
    EXPECT_EQ(sortCli({ "-vi" }).out, "kelvane-sort " + platformtexts::version + "\n");
}

// A unit named by --keep-first (any letter case, any number of times) stays first like a memory
// manager; --lint=case takes its value only after "=", so that the next argument stays a file.
TEST(Cli, KeepsFirstTheUnitsNamedAndTakesLintsValueOnlyAfterAnEqualsSign)
{
    const std::string input =
            "program P;\r\nuses\r\n  MyMM in 'MyMM.pas',\r\n"
            "  Zeta in 'Zeta.pas',\r\n  Alpha in 'Alpha.pas';\r\nbegin\r\nend.\r\n";
    const std::string kept = "program P;\r\nuses\r\n  MyMM  in 'MyMM.pas',\r\n"
                             "  Alpha in 'Alpha.pas',\r\n  Zeta  in 'Zeta.pas';\r\n"
                             "{ Total: 3 customer modules, 0 base modules }\r\nbegin\r\nend.\r\n";
    EXPECT_EQ(sortCli({ "--keep-first", "Other", "--keep-first=mymm" }, input).out, kept);
    EXPECT_NE(sortCli({}, input).out, kept);
    const Result lint = sortCli({ "--lint", "case" });
    EXPECT_EQ(lint.code, ExitCode::Error);
    EXPECT_TRUE(contains(lint.err, "kelvane-sort: error: case: Cannot open file")) << lint.err;
}

TEST(Cli, HelpListsTheExitCodesAndVersionPrintsTheVersion)
{
    const Result help = sortCli({ "--help" });
    EXPECT_EQ(help.code, ExitCode::Ok);
    EXPECT_TRUE(help.out.starts_with("Usage: kelvane-sort [options] [FILE...]\n"));
    for (const char *line :
         { "\n  0  success", "\n  1  only with --check", "\n  2  a file", "--ansi-codepage <name>",
           "--keep-line-breaks", "-q, --quiet", "--lint[=case]", "--keep-first <name>", "--verbose",
           "--format <format>" })
        EXPECT_TRUE(contains(help.out, line)) << line;
    EXPECT_FALSE(contains(help.out, "WouldChange")) << "names of the code are no help";
    EXPECT_EQ(sortCli({ "/?" }).out, help.out) << "Windows' way of asking for the help";

    const Result version = sortCli({ "--version", "ignored.dpr" });
    EXPECT_EQ(version.code, ExitCode::Ok);
    EXPECT_EQ(version.out, "kelvane-sort " + platformtexts::version + "\n");
}

// ---- The built program -----------------------------------------------------------------------

namespace { } // namespace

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

namespace {

struct Applied : NamedCase
{
    const char *fixture;
    std::vector<std::string> options;
};

class CliDiffApplies : public CliFiles, public testing::WithParamInterface<Applied>
{ };

} // namespace

// What --diff prints turns the file into exactly what -i would write, with the tools people
// apply diffs with, CR characters and bytes that are not UTF-8 included.
TEST_P(CliDiffApplies, WithPatchAndGitApply)
{
    for (const char *tool : { "patch", "git" }) {
        if (shell(std::string("command -v ") + tool + " >/dev/null") != 0)
            GTEST_SKIP() << tool << " is not installed";
    }
    const Applied &c = GetParam();
    const std::string original = fileBytes(cliData(c.fixture));
    std::vector<std::string> args = c.options;
    args.push_back(cliData(c.fixture));
    const std::string expected = sortCli(args).out;
    ASSERT_NE(expected, original);

    const std::string project = dir.filePath("Project.dpr");
    ASSERT_TRUE(writeBytes(project, original));
    std::string command = "cd " + quoted(dir.path()) + " && " + quoted(KELVANE_SORT_PROGRAM);
    for (const std::string &option : c.options)
        command += " " + quoted(option);
    EXPECT_EQ(shell(command + " --diff Project.dpr > change.diff"), 0);

    // git must not take a repository above the scratch folder for the one to apply in.
    const std::string outsideAnyRepository =
            "GIT_CEILING_DIRECTORIES=" + quoted(fs::path(dir.path()).parent_path().string()) + " ";
    for (const std::string &apply : { std::string("patch -p0 --quiet --no-backup-if-mismatch"),
                                      outsideAnyRepository + "git apply -p0" }) {
        ASSERT_TRUE(writeBytes(project, original));
        EXPECT_EQ(shell("cd " + quoted(dir.path()) + " && " + apply + " < change.diff"), 0)
                << apply << "\n"
                << fileBytes(dir.filePath("change.diff"));
        EXPECT_EQ(fileBytes(project), expected) << apply;
    }
}

INSTANTIATE_TEST_SUITE_P(
        Files, CliDiffApplies,
        testing::Values(Applied{ "CrLf", "unsorted-utf8.dpr", {} },
                        Applied{ "LfKept", "unsorted-utf8-lf.dpr", { "--keep-line-breaks" } },
                        Applied{ "LfMadeCrLf", "unsorted-utf8-lf.dpr", {} },
                        Applied{ "Ansi", "unsorted-ansi1251.dpr", { "--ansi-codepage", "1251" } }),
        CaseName());
