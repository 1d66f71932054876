// Faults where the program meets a Linux system: saves and loads as a user whom the permissions
// bind (a child process that gives up root first), saves killed at random points, a full disk
// (a small tmpfs in a child's own mount namespace, where the system allows one), and what a
// rewrite keeps of a file: owner, mode, extended attributes, hard links. tests/CMakeLists.txt
// builds this file on Linux only.

#include "cli/cli.h"
#include "common/error.h"
#include "platform/platform.h"
#include "projectfile/projectfile.h"
#include "tests/namedcase.h"
#include "tests/platformtexts.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

} // namespace

namespace {

// Several texts as one, and back: what a child process reports through its pipe.
std::string joined(const std::vector<std::string> &parts)
{
    std::string all;
    for (const std::string &part : parts)
        all += std::to_string(part.size()) + ':' + part;
    return all;
}

std::vector<std::string> split(const std::string &all)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t colon = all.find(':', at);
        if (colon == std::string::npos)
            break;
        const std::size_t size = std::stoul(all.substr(at, colon - at));
        parts.push_back(all.substr(colon + 1, size));
        at = colon + 1 + size;
    }
    return parts;
}

const std::string skipped = std::string("\0skipped: ", 10);

// `text` as one word for the shell.
std::string shellQuoted(const std::string &text)
{
    return "'" + replaced(text, "'", "'\\''") + "'";
}

std::string skip(const char *reason)
{
    return skipped + reason;
}

// Runs `body` in a forked child and returns what it returns, or `skipped` and a reason when the
// child could not set itself up. The child shares the disk but not the parent's privileges or
// mounts, and ends without running anything of the parent's.
std::string inChild(const std::function<std::string()> &body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return skip("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception &e) {
            report = std::string("uncaught: ") + e.what();
        }
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t wrote = write(channel[1], report.data() + done, report.size() - done);
            if (wrote <= 0)
                _exit(2);
            done += std::size_t(wrote);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            report.append(buffer, std::size_t(got));
        else if (errno != EINTR)
            break;
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
    return report;
}

// Gives up root for the unprivileged "nobody", so that permission bits bind as they bind a
// user. Without root they bind already.
std::string becomeUnprivileged()
{
    if (geteuid() != 0)
        return {};
    const passwd *nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0
        || geteuid() == 0)
        return skip("root cannot give up its privileges here");
    return {};
}

bool setMode(const std::string &name, fs::perms permissions)
{
    std::error_code error;
    fs::permissions(toPath(name), permissions, error);
    return !error;
}

constexpr fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read
        | fs::perms::others_read | fs::perms::owner_exec | fs::perms::group_exec
        | fs::perms::others_exec;
constexpr fs::perms everyone =
        readOnly | fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

class Unprivileged : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(setMode(dir.path(), readOnly)); // "nobody" may look, not write
    }
    // Without root, the folders must be writable again to be removed.
    void TearDown() override
    {
        setMode(dir.path(), everyone);
        for (const std::string &entry : entries(dir.path()))
            setMode(dir.filePath(entry), everyone);
    }

    TemporaryDir dir;
};

} // namespace

struct PermissionCase : NamedCase
{
    fs::perms folder;
    fs::perms file; // none for a file that does not exist yet
    bool saves; // else it fails for want of permission
};

class SaveWithoutPermission : public Unprivileged,
                              public testing::WithParamInterface<PermissionCase>
{ };

// A save either says why it cannot be done, and changes nothing, or it is done; either way no
// file is left behind.
TEST_P(SaveWithoutPermission, SavesOrSaysWhyAndLeavesNoOtherFile)
{
    const PermissionCase c = GetParam();
    const std::string target = dir.filePath("target");
    ASSERT_TRUE(fs::create_directory(toPath(target)));
    const std::string name = target + "/Project.dpr";
    const std::string old = "program Old, and longer than the new one;\r\n";
    const bool exists = c.file != fs::perms::none;
    if (exists) {
        ASSERT_TRUE(writeBytes(name, old));
        ASSERT_TRUE(setMode(name, c.file));
    }
    ASSERT_TRUE(setMode(target, c.folder));
    const Names before = entries(target);

    const std::string report = inChild([&]() -> std::string {
        if (const std::string failed = becomeUnprivileged(); !failed.empty())
            return failed;
        return errorOf([&] {
            saveProjectFile(name, ProjectText(u"program New;"), linebreaks::Style::CrLf,
                            TextEncoding::Utf8);
        });
    });
    if (report.starts_with(skipped))
        GTEST_SKIP() << report.substr(1);
    EXPECT_EQ(entries(target), before) << "no temporary file, no new file";
    if (c.saves) {
        EXPECT_EQ(report, "(no error)");
        EXPECT_EQ(fileBytes(name), "\xEF\xBB\xBFprogram New;");
        EXPECT_EQ(fs::status(toPath(name)).permissions() & fs::perms::mask, c.file);
        return;
    }
    EXPECT_EQ(report,
              "Cannot create file \"" + nativeFullPath(name) + "\". "
                      + platformtexts::permissionDenied);
    if (exists) {
        EXPECT_EQ(fileBytes(name), old);
    }
}

INSTANTIATE_TEST_SUITE_P(
        Cases, SaveWithoutPermission,
        testing::Values(PermissionCase{ "new_file_in_folder_without_write_permission", readOnly,
                                        fs::perms::none, false },
                        // The folder would let a new file replace it; the file says no.
                        PermissionCase{ "read_only_file", everyone, readOnly, false },
                        // No temporary sibling can be made, so the file is written in place.
                        PermissionCase{ "writable_file_in_folder_without_write_permission",
                                        readOnly, everyone, true }),
        CaseName());

TEST_F(Unprivileged, LoadingAFileWithoutReadPermissionIsRefused)
{
    const std::string name = dir.filePath("secret.dpr");
    ASSERT_TRUE(writeBytes(name, "\xEF\xBB\xBFprogram Secret;"));
    ASSERT_TRUE(setMode(name, fs::perms::owner_write));

    const std::string report = inChild([&]() -> std::string {
        if (const std::string failed = becomeUnprivileged(); !failed.empty())
            return failed;
        return errorOf([&] { loadProjectFile(name); });
    });
    if (report.starts_with(skipped))
        GTEST_SKIP() << report.substr(1);
    EXPECT_EQ(report,
              "Cannot open file \"" + nativeFullPath(name) + "\". "
                      + platformtexts::permissionDenied);
}

// ---- Loading what is no regular file ------------------------------------------------------------

// The window's Open never waits: a FIFO without a writer, a device and standard input behind
// a link are refused at once with the cannot-open message.
TEST(LoadWhatIsNoRegularFile, IsRefusedWithoutWaiting)
{
    TemporaryDir dir;
    const std::string fifo = dir.filePath("fifo.dpr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const std::string link = dir.filePath("input.dpr");
    ASSERT_EQ(symlink("/proc/self/fd/0", link.c_str()), 0);
    for (const std::string &name : { fifo, std::string("/dev/zero"), link }) {
        const std::string report = inChild([&]() -> std::string {
            alarm(10); // an Open that waits fails here instead of hanging the run
            return errorOf([&] { loadProjectFile(name); });
        });
        EXPECT_EQ(report,
                  "Cannot open file \"" + nativeFullPath(name) + "\". "
                          + std::string(platform::notARegularFile));
    }
}

// A folder walk takes regular files and links to them only: a FIFO named like a project file
// is passed by in every mode, without waiting for a writer.
TEST(WalkOverAFifo, PassesItBy)
{
    TemporaryDir dir;
    const std::string fifo = dir.filePath("x.dpr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_TRUE(writeBytes(dir.filePath("Plain.dpr"), fileBytes(dataPath("cli/noblock.dpr"))));
    for (const char *mode : { "--check", "-i", "--lint", "--diff" }) {
        const std::string report = inChild([&]() -> std::string {
            alarm(10); // a walk that opens the FIFO fails here instead of hanging the run
            std::istringstream in;
            std::ostringstream out, err;
            const ExitCode code = run({ "kelvane-sort", "-q", mode, dir.path() }, out, err, in);
            return joined({ std::to_string(int(code)), out.str(), err.str() });
        });
        EXPECT_EQ(report, joined({ "0", "", "" })) << mode;
    }
}

// A folder whose full path is longer than the system takes is named once in the error, not a
// second time in full: each would be kilobytes.
TEST(WalkOverATooLongPath, NamesTheFolderOnce)
{
    TemporaryDir dir;
    int at = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(at, 0);
    const std::string name(100, 'd');
    for (int depth = 0; depth < 42; ++depth) { // past the 4 KiB a path may hold
        ASSERT_EQ(mkdirat(at, name.c_str(), 0755), 0);
        const int next = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(at);
        ASSERT_GE(next, 0);
        at = next;
    }
    close(at);
    std::istringstream in;
    std::ostringstream out, err;
    const ExitCode code = run({ "kelvane-sort", "--check", dir.path() }, out, err, in);
    EXPECT_EQ(code, ExitCode::Error);
    const std::string said = err.str();
    EXPECT_TRUE(said.starts_with("kelvane-sort: error: " + dir.path() + "/" + name + "/")) << said;
    const std::string reason = ": Cannot read folder: its full path holds ";
    ASSERT_NE(said.find(reason), std::string::npos) << said;
    EXPECT_EQ(said.find(dir.path(), said.find(dir.path()) + 1), std::string::npos)
            << "the path said twice";
    EXPECT_TRUE(said.ends_with(" bytes. " + std::generic_category().message(ENAMETOOLONG) + "\n"))
            << said;
}

// ---- kelvane-sort's standard streams ------------------------------------------------------------

struct StreamFault : NamedCase
{
    const char *command; // for bash; $K is the program, $S an unsorted project, $BIG a large one
    const char *message; // what standard error must hold
};

class CliStreams : public testing::TestWithParam<StreamFault>
{ };

// Results that cannot be written are an error, said on standard error; so is standard input
// that never ends, read only up to the size limit.
TEST_P(CliStreams, FailWhenOutputIsLostOrInputEndless)
{
    const StreamFault c = GetParam();
    TemporaryDir dir;
    const std::string project = dir.filePath("S.dpr");
    ASSERT_TRUE(writeBytes(project, fileBytes(dataPath("cli/unsorted-utf8.dpr"))));
    const std::string big = dir.filePath("Big.dpr");
    ASSERT_TRUE(writeBytes(big,
                           replaced(fileBytes(project), "\r\nuses",
                                    "\r\n{" + std::string(4 << 20, '-') + "}\r\nuses")));
    const std::string errors = dir.filePath("errors");
    const std::string script = "K='" + std::string(KELVANE_SORT_PROGRAM) + "' S='" + project
            + "' BIG='" + big + "'; " + c.command;
    const std::string command =
            "timeout 60 bash -c " + shellQuoted(script) + " 2> '" + errors + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), int(ExitCode::Error));
    EXPECT_NE(fileBytes(errors).find(c.message), std::string::npos) << fileBytes(errors);
}

#define LOST_OUTPUT(reason) "kelvane-sort: error: <stdout>: Stream write error. " reason "\n"

INSTANTIATE_TEST_SUITE_P(
        Cases, CliStreams,
        testing::Values(StreamFault{ "print_to_a_full_disk", "$K $S > /dev/full",
                                     LOST_OUTPUT("No space left on device") },
                        StreamFault{ "diff_to_a_full_disk", "$K --diff $S > /dev/full",
                                     LOST_OUTPUT("No space left on device") },
                        StreamFault{ "check_to_a_full_disk", "$K --check $S > /dev/full",
                                     LOST_OUTPUT("No space left on device") },
                        StreamFault{ "help_to_a_full_disk", "$K --help > /dev/full",
                                     LOST_OUTPUT("No space left on device") },
                        StreamFault{ "print_to_a_closed_output", "$K $S >&-",
                                     LOST_OUTPUT("Bad file descriptor") },
                        StreamFault{ "diff_to_a_closed_output", "$K --diff $S >&-",
                                     LOST_OUTPUT("Bad file descriptor") },
                        StreamFault{ "check_to_a_closed_output", "$K --check $S >&-",
                                     LOST_OUTPUT("Bad file descriptor") },
                        StreamFault{ "help_to_a_closed_output", "$K --help >&-",
                                     LOST_OUTPUT("Bad file descriptor") },
                        StreamFault{ "reader_gone",
                                     "trap '' PIPE; $K $BIG | head -c 10 > /dev/null; "
                                     "exit ${PIPESTATUS[0]}",
                                     LOST_OUTPUT("Broken pipe") },
                        StreamFault{
                                "endless_standard_input", "$K < /dev/zero",
                                "kelvane-sort: error: <stdin>: Text exceeds memo capacity (the "
                                "limit is 16 Mi characters with CR LF breaks; standard input "
                                "holds more than 48.0 MiB)\n" }),
        CaseName());

#undef LOST_OUTPUT

// ---- A save killed halfway ----------------------------------------------------------------------

namespace {

// The seed of a test that draws its moments at random: KELVANE_TEST_SEED when it is set, so that
// a failure can be run again, a fresh one otherwise. Printed either way.
std::uint32_t randomSeed()
{
    std::uint32_t seed = std::random_device()();
    if (const char *given = std::getenv("KELVANE_TEST_SEED"); given && *given)
        seed = std::uint32_t(std::stoul(given));
    std::cout << "KELVANE_TEST_SEED=" << seed << std::endl;
    return seed;
}

// Saves alternately `first` and `second` to `name` in a child process, killed at random
// moments `kills` times; after each kill `check` is given the file's bytes and the round.
// Counts in `insideASave` the kills that landed between a save's start and its end.
void killSavesAtRandom(const std::string &name, const std::string &first, const std::string &second,
                       const std::function<void(const std::string &, int)> &check, int &insideASave)
{
    const std::uint32_t seed = randomSeed();
    SCOPED_TRACE("KELVANE_TEST_SEED=" + std::to_string(seed));
    std::mt19937 random{ seed };
    constexpr int kills = 12;
    for (int round = 0; round < kills; ++round) {
        // The saver reports each save's start ('s') and end ('e'), so that the kill's moment
        // is known afterwards.
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t saver = fork();
        if (saver == 0) {
            close(progress[0]);
            for (int i = 0;; ++i) {
                if (write(progress[1], "s", 1) != 1)
                    _exit(2);
                try {
                    writeProjectFile(name, i % 2 ? first : second);
                } catch (...) {
                    _exit(3);
                }
                if (write(progress[1], "e", 1) != 1)
                    _exit(2);
            }
        }
        ASSERT_GT(saver, 0);
        close(progress[1]);
        usleep(useconds_t(std::uniform_int_distribution<int>(5'000, 60'000)(random)));
        kill(saver, SIGKILL);
        int status = 0;
        waitpid(saver, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << status;
        char last = 0;
        for (char c; read(progress[0], &c, 1) == 1;)
            last = c;
        close(progress[0]);
        insideASave += last == 's' ? 1 : 0;
        check(fileBytes(name), round);
    }
}

} // namespace

// A process saving a large file over and over is killed at random moments: every time the file
// holds exactly one of the two versions, never a mix or a part.
TEST(KilledSave, LeavesTheWholeOldOrTheWholeNewFile)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("Project.dpr");
    // Of different lengths and contents, so that any mix or cut shows.
    const std::string first(6 * 1024 * 1024, 'a');
    const std::string second = std::string(5 * 1024 * 1024, 'b') + "end.";
    ASSERT_TRUE(writeBytes(name, first));

    int insideASave = 0;
    killSavesAtRandom(
            name, first, second,
            [&](const std::string &bytes, int round) {
                EXPECT_TRUE(bytes == first || bytes == second)
                        << "round " << round << ": " << bytes.size() << " bytes of a mix";
                // A kill leaves the temporary file behind, hidden and named after the program:
                // the one trace it may leave.
                for (const std::string &entry : entries(dir.path())) {
                    if (entry == "Project.dpr")
                        continue;
                    EXPECT_TRUE(entry.starts_with(".kelvane-")) << entry;
                    fs::remove(toPath(dir.filePath(entry)));
                }
            },
            insideASave);
    EXPECT_GT(insideASave, 0) << "no kill landed inside a save: the test proved nothing";
}

namespace {

// The runs of equal bytes `bytes` consists of, as (byte, length) pairs.
std::vector<std::pair<char, std::size_t>> runsOf(const std::string &bytes)
{
    std::vector<std::pair<char, std::size_t>> runs;
    for (const char c : bytes) {
        if (runs.empty() || runs.back().first != c)
            runs.emplace_back(c, 0);
        ++runs.back().second;
    }
    return runs;
}

} // namespace

// A file with a second name is written in place, so a kill in the middle of a save leaves it
// holding the new bytes' beginning over the old ones: the first part of the new text, then the
// old bytes from there on, then (where the new text is the longer one) the zero bytes reserved
// for the rest of it. Never anything else, and nothing beside it.
TEST(KilledSave, InPlaceLeavesTheNewBeginningOverTheOldBytes)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("Project.dpr");
    const std::string first(6 * 1024 * 1024, 'a');
    const std::string second(5 * 1024 * 1024, 'b');
    ASSERT_TRUE(writeBytes(name, first));
    ASSERT_EQ(link(name.c_str(), dir.filePath("Other.dpr").c_str()), 0);

    int insideASave = 0;
    killSavesAtRandom(
            name, first, second,
            [&](const std::string &bytes, int round) {
                SCOPED_TRACE("round " + std::to_string(round));
                EXPECT_TRUE(bytes.size() == first.size() || bytes.size() == second.size())
                        << bytes.size();
                const auto runs = runsOf(bytes);
                ASSERT_FALSE(runs.empty());
                ASSERT_LE(runs.size(), 3u);
                EXPECT_NE(runs.front().first, '\0');
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    const char c = runs[i].first;
                    EXPECT_TRUE(c == 'a' || c == 'b' || (c == '\0' && i + 1 == runs.size()))
                            << "run " << i << " of byte " << int(c);
                }
                // A run of zeros only where a longer text reserved its length.
                if (runs.back().first == '\0') {
                    EXPECT_EQ(bytes.size(), first.size());
                    EXPECT_LE(runs.back().second, first.size() - second.size());
                }
                EXPECT_EQ(entries(dir.path()),
                          (std::vector<std::string>{ "Other.dpr", "Project.dpr" }));
                EXPECT_EQ(fileBytes(dir.filePath("Other.dpr")), bytes) << "one file, two names";
                // The next round's old bytes are one whole version again: a cut save's mix
                // would otherwise count as old bytes and add runs of its own.
                ASSERT_TRUE(writeBytes(name, first));
            },
            insideASave);
    EXPECT_GT(insideASave, 0) << "no kill landed inside a save: the test proved nothing";
}

// ---- A full disk --------------------------------------------------------------------------------

struct DiskFullCase : NamedCase
{
    const char *mountOptions;
    std::size_t filler; // bytes written beside the project file before the save
    std::size_t saved; // bytes the save tries to write
    const char *message; // after "Cannot create file \"<path>\". " when it starts with a blank
};

class SaveOnFullDisk : public testing::TestWithParam<DiskFullCase>
{ };

TEST_P(SaveOnFullDisk, SaysWhyAndLeavesTheOldFile)
{
    const DiskFullCase c = GetParam();
    TemporaryDir dir;
    const std::string mountPoint = dir.filePath("disk");
    ASSERT_TRUE(fs::create_directory(toPath(mountPoint)));
    const std::string name = mountPoint + "/Project.dpr";
    const std::string old = "program Old;\r\n";

    const std::string report = inChild([&]() -> std::string {
        // A mount namespace of its own, so that the tmpfs is gone with the child.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)
            || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, c.mountOptions) != 0)
            return skip("cannot mount a small tmpfs here (needs root and mount namespaces)");
        if (!writeBytes(name, old))
            return "cannot write the old file";
        if (c.filler > 0 && !writeBytes(mountPoint + "/filler", std::string(c.filler, 'f')))
            return "cannot write the filler";
        const std::string message =
                errorOf([&] { writeProjectFile(name, std::string(c.saved, 'n')); });
        std::string names;
        for (const std::string &entry : entries(mountPoint))
            names += entry + "/";
        return joined({ message, fileBytes(name), names });
    });
    if (report.starts_with(skipped))
        GTEST_SKIP() << report.substr(1);
    const std::vector<std::string> parts = split(report);
    ASSERT_EQ(parts.size(), 3u) << report;
    const std::string expected = c.message[0] == ' '
            ? "Cannot create file \"" + nativeFullPath(name) + "\"." + c.message
            : c.message;
    EXPECT_EQ(parts[0], expected);
    EXPECT_EQ(parts[1], old);
    EXPECT_EQ(parts[2], c.filler > 0 ? "Project.dpr/filler/" : "Project.dpr/")
            << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOnFullDisk,
                         testing::Values(
                                 // The new bytes do not fit: the write itself fails.
                                 DiskFullCase{ "no_room_for_the_new_bytes", "size=64k", 0,
                                               256 * 1024,
                                               "Stream write error. No space left on device" },
                                 // Full before the save: even a small one finds no room.
                                 DiskFullCase{ "full_before_the_save", "size=64k", 60 * 1024, 100,
                                               "Stream write error. No space left on device" }),
                         CaseName());

// ---- kelvane-sort -i where the disk and the people around the file work against it -------------

namespace {

// What a file is besides its bytes: its type, owner, group, mode and number of names, and its
// extended attributes (its ACL among them), read without following a symbolic link.
std::string identityOf(const std::string &name)
{
    struct stat info;
    if (lstat(name.c_str(), &info) != 0)
        return "(missing)";
    std::string identity = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + ":"
            + std::to_string(info.st_gid) + " links " + std::to_string(info.st_nlink);
    std::string names(4096, '\0');
    const ssize_t size = llistxattr(name.c_str(), names.data(), names.size());
    names.resize(size > 0 ? std::size_t(size) : 0);
    std::vector<std::string> attributes;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string attribute = names.c_str() + at;
        std::string value(4096, '\0');
        const ssize_t length =
                lgetxattr(name.c_str(), attribute.c_str(), value.data(), value.size());
        value.resize(length > 0 ? std::size_t(length) : 0);
        attributes.push_back(attribute);
        attributes.back() += '=';
        attributes.back() += value;
    }
    std::sort(attributes.begin(), attributes.end());
    for (const std::string &attribute : attributes) {
        identity += ' ';
        identity += attribute;
    }
    return identity;
}

const std::string notRegular = "(not a regular file)";

// The bytes of a file, without opening what is no regular file (a FIFO would wait).
std::string bytesOfRegular(const std::string &name)
{
    return fs::is_regular_file(toPath(name)) ? fileBytes(name) : notRegular;
}

// Runs a command of the scene's set-up; false when it failed.
bool shellSucceeds(const std::string &command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A small tmpfs of its own over `folder`, in the child's own mount namespace; false where the
// system allows none.
bool mountSmallDisk(const std::string &folder, const char *options)
{
    return unshare(CLONE_NEWNS) == 0
            && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

const passwd *user(const char *name)
{
    return getpwnam(name);
}

bool giveTo(const std::string &name, const char *owner)
{
    const passwd *account = user(owner);
    return account != nullptr && chown(name.c_str(), account->pw_uid, account->pw_gid) == 0;
}

// An unsorted project whose file ends just short of two pages, and whose sorted text does not:
// on a full disk the sorted text needs room that the old one does not have.
std::string unsortedProject()
{
    const std::string head = "program Project;\r\n{ ";
    const std::string tail =
            " }\r\n\r\nuses\r\n  Zeta in 'Zeta.pas',\r\n  Alpha in 'Alpha.pas';\r\n"
            "\r\n\r\n{$R *.res}\r\n\r\nbegin\r\nend.\r\n";
    return head + std::string(8190 - head.size() - tail.size(), '-') + tail;
}

std::string sortedProject()
{
    std::istringstream in(unsortedProject());
    std::ostringstream out, err;
    run({ "kelvane-sort", "-" }, out, err, in);
    return out.str();
}

// The scene of one case: a folder (owned by root, which "nobody" may not write), the project
// file P.dpr in it holding the unsorted project, and whatever the case adds.
struct Scene
{
    std::string folder;
    std::string file; // P.dpr
    std::string other; // other.dpr: nothing, or what the case makes of it
};

} // namespace

struct RewriteFault : NamedCase
{
    // Sets the scene as root in the child; a reason to skip where the system cannot.
    std::string (*setUp)(const Scene &scene);
    bool unprivileged; // the rewrite runs as "nobody"
    const char *message; // on standard error after "FILE: ", or nothing for a rewrite
    bool otherSharesTheBytes; // other.dpr is another name of P.dpr
};

class RewriteInPlace : public testing::TestWithParam<RewriteFault>
{ };

// The file is either rewritten, keeping everything it carries besides its bytes, or left
// exactly as it was with the system's reason; no other file is left behind, and nothing waits.
TEST_P(RewriteInPlace, KeepsWhatTheFileCarriesOrSaysWhyAndLeavesItWhole)
{
    const RewriteFault c = GetParam();
    TemporaryDir dir;
    const Scene scene{ dir.filePath("scene"), dir.filePath("scene/P.dpr"),
                       dir.filePath("scene/other.dpr") };
    ASSERT_TRUE(fs::create_directory(toPath(scene.folder)));
    const std::string report = inChild([&]() -> std::string {
        alarm(30); // a rewrite that waits fails the case rather than the run
        if (!writeBytes(scene.file, unsortedProject()))
            return "cannot write the project";
        if (const std::string failed = c.setUp(scene); !failed.empty())
            return skip(failed.c_str());
        const std::string before = identityOf(scene.file);
        const Names namesBefore = entries(scene.folder);
        if (c.unprivileged) {
            if (const std::string failed = becomeUnprivileged(); !failed.empty())
                return failed;
        }
        std::istringstream in;
        std::ostringstream out, err;
        const ExitCode code = run({ "kelvane-sort", "-q", "-i", scene.file }, out, err, in);
        const std::string after = identityOf(scene.file);
        return joined({ std::to_string(int(code)), err.str(),
                        after == before ? "kept" : before + " became " + after,
                        bytesOfRegular(scene.file), bytesOfRegular(scene.other),
                        entries(scene.folder) == namesBefore ? "no other file" : "another file" });
    });
    if (report.starts_with(skipped))
        GTEST_SKIP() << report.substr(1);
    const std::vector<std::string> parts = split(report);
    ASSERT_EQ(parts.size(), 6u) << report;
    const bool rewritten = c.message[0] == '\0';
    EXPECT_EQ(parts[0], std::to_string(int(rewritten ? ExitCode::Ok : ExitCode::Error)));
    const std::string message = replaced(c.message, "<file>", nativeFullPath(scene.file));
    EXPECT_EQ(parts[1],
              rewritten ? "" : "kelvane-sort: error: " + scene.file + ": " + message + "\n");
    EXPECT_EQ(parts[2], "kept");
    const std::string expected = rewritten ? sortedProject() : unsortedProject();
    EXPECT_TRUE(parts[3] == expected || parts[3] == notRegular)
            << "the file is neither whole nor the new one: " << parts[3].size() << " bytes";
    if (c.otherSharesTheBytes) {
        EXPECT_TRUE(parts[4] == expected) << "the other name sees other bytes";
    }
    EXPECT_EQ(parts[5], "no other file");
}

INSTANTIATE_TEST_SUITE_P(
        Cases, RewriteInPlace,
        testing::Values(
                // A folder that takes no new file, on a full disk, and a result longer than
                // the file: written in place, only once its room is reserved.
                RewriteFault{ "full_disk_in_place",
                              [](const Scene &s) -> std::string {
                                  const std::string old = fileBytes(s.file);
                                  if (!mountSmallDisk(s.folder, "size=64k,mode=0755"))
                                      return "cannot mount a small tmpfs here";
                                  if (!writeBytes(s.file, old) || chmod(s.file.c_str(), 0666) != 0)
                                      return "cannot write the project on the tmpfs";
                                  // Nothing left but the file's own two pages.
                                  if (!writeBytes(s.folder + "/filler",
                                                  std::string(56 * 1024, 'f')))
                                      return "cannot fill the tmpfs";
                                  return {};
                              },
                              true, "Stream write error. No space left on device", false },
                // Another user's file in a group folder: it stays hers, with its mode.
                RewriteFault{ "owner_and_group_kept",
                              [](const Scene &s) -> std::string {
                                  if (!giveTo(s.file, "daemon") || chmod(s.file.c_str(), 0666) != 0
                                      || chmod(s.folder.c_str(), 0777) != 0)
                                      return "no user daemon";
                                  return {};
                              },
                              true, "", false },
                // The user's own file with an ACL and an extended attribute: both kept, the
                // ACL's mask included.
                RewriteFault{
                        "acl_and_extended_attribute_kept",
                        [](const Scene &s) -> std::string {
                            if (!giveTo(s.folder, "nobody") || !giveTo(s.file, "nobody")
                                || chmod(s.file.c_str(), 0640) != 0)
                                return "no user nobody";
                            if (!shellSucceeds("setfacl -m u:daemon:rw '" + s.file + "'")
                                || !shellSucceeds("setfattr -n user.test -v kept '" + s.file + "'"))
                                return "no setfacl or setfattr, or no ACLs on this file system";
                            return {};
                        },
                        true, "", false },
                // A file with two names: both see the new text.
                RewriteFault{ "hard_link",
                              [](const Scene &s) -> std::string {
                                  if (link(s.file.c_str(), s.other.c_str()) != 0)
                                      return "no hard links here";
                                  return {};
                              },
                              false, "", true },
                // No write permission for anyone: read-only for root too.
                RewriteFault{ "read_only_file_as_root",
                              [](const Scene &s) -> std::string {
                                  return chmod(s.file.c_str(), 0444) == 0 ? "" : "no chmod";
                              },
                              false, "Cannot create file \"<file>\". The file is read-only",
                              false },
                // Neither a FIFO nor standard input behind a link is replaced, nor waited on.
                RewriteFault{ "fifo",
                              [](const Scene &s) -> std::string {
                                  fs::remove(toPath(s.file));
                                  return mkfifo(s.file.c_str(), 0666) == 0 ? "" : "no FIFOs here";
                              },
                              false, "Cannot open file \"<file>\". Not a regular file", false },
                RewriteFault{ "link_to_standard_input",
                              [](const Scene &s) -> std::string {
                                  // Standard input a pipe holding a project, as it was found.
                                  const std::string project = fileBytes(s.file);
                                  int channel[2];
                                  if (pipe(channel) != 0
                                      || write(channel[1], project.data(), project.size())
                                              != ssize_t(project.size())
                                      || dup2(channel[0], STDIN_FILENO) < 0)
                                      return "no pipe";
                                  close(channel[1]);
                                  fs::remove(toPath(s.file));
                                  return symlink("/proc/self/fd/0", s.file.c_str()) == 0
                                          ? ""
                                          : "no symbolic links here";
                              },
                              false, "Cannot open file \"<file>\". Not a regular file", false },
                // The longest name a folder takes leaves no room for a longer temporary one.
                RewriteFault{ "name_of_255_bytes",
                              [](const Scene &s) -> std::string {
                                  const std::string longName =
                                          s.folder + "/" + std::string(251, 'L') + ".dpr";
                                  if (rename(s.file.c_str(), longName.c_str()) != 0
                                      || symlink(longName.c_str(), s.file.c_str()) != 0)
                                      return "no names of 255 bytes here";
                                  return {};
                              },
                              false, "", false },
                // A file bind-mounted on its own cannot be replaced, only written.
                RewriteFault{
                        "single_file_bind_mount",
                        [](const Scene &s) -> std::string {
                            if (!writeBytes(s.other, fileBytes(s.file)))
                                return "cannot write the other file";
                            if (unshare(CLONE_NEWNS) != 0
                                || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                                || mount(s.other.c_str(), s.file.c_str(), nullptr, MS_BIND, nullptr)
                                        != 0)
                                return "cannot bind-mount here";
                            return {};
                        },
                        false, "", true },
                // A sticky folder lets nobody replace another user's file, which may still be
                // written.
                RewriteFault{ "sticky_folder",
                              [](const Scene &s) -> std::string {
                                  if (!giveTo(s.file, "daemon") || chmod(s.file.c_str(), 0666) != 0
                                      || chmod(s.folder.c_str(), 01777) != 0)
                                      return "no user daemon";
                                  return {};
                              },
                              true, "", false },
                // No file can be created on the disk, but the old one can be written.
                RewriteFault{ "no_new_file_on_the_disk",
                              [](const Scene &s) -> std::string {
                                  const std::string old = fileBytes(s.file);
                                  if (!mountSmallDisk(s.folder, "size=64k,nr_inodes=2"))
                                      return "cannot mount a small tmpfs here";
                                  if (!writeBytes(s.file, old))
                                      return "cannot write the project on the tmpfs";
                                  return {};
                              },
                              false, "", false }),
        CaseName());
