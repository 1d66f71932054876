#include "platform/platform.h"
#include "tests/clirun.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A project file out of order, long enough that sorting and writing it gives a change to the
// tree the time to come in between.
std::string unsortedProject()
{
    std::string text = "program P;\r\n\r\nuses\r\n";
    for (int unit = 400; unit > 0; --unit)
        text += "  Unit" + std::to_string(unit) + " in 'Source\\Unit" + std::to_string(unit)
                + ".pas'" + (unit > 1 ? ",\r\n" : ";\r\n");
    return text + "\r\nbegin\r\nend.\r\n";
}

std::string folderName(int folder)
{
    return "d" + std::to_string(100 + folder);
}

// A name below a held folder leads to a file inside it, through links that stay inside, and
// to nothing outside, however it would get there; a write through a link lands on what it
// leads to, and the link stays.
TEST(Beneath, ReadsAndWritesOnlyInsideTheFolderHeld)
{
    TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.filePath("held");
    putFile(root, "sub/real.dpr", "inside");
    putFile(dir.path(), "outside/o.dpr", "outside");
    const std::string full = pathString(fs::canonical(toPath(dir.path())));
    std::error_code error;
    const auto link = [&](const std::string &target, const std::string &name) {
        fs::create_symlink(toPath(target), toPath(root + "/" + name), error);
    };
    link("sub/real.dpr", "relative.dpr");
    if (error || !fs::is_symlink(toPath(root + "/relative.dpr")))
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    link(full + "/held/sub/real.dpr", "absolute.dpr");
    link("../relative.dpr", "sub/back.dpr");
    link("../outside/o.dpr", "up.dpr");
    link(full + "/outside/o.dpr", "sub/away.dpr");
    link("sub/away.dpr", "twice.dpr");
    fs::create_directory_symlink(toPath("../outside"), toPath(root + "/out"), error);
    const platform::Folder folder(root);
    ASSERT_TRUE(folder.isOpen()) << folder.reason();

    for (const char *name : { "sub/real.dpr", "relative.dpr", "absolute.dpr", "sub/back.dpr" }) {
        std::string reason;
        bool outside = true;
        EXPECT_EQ(platform::readFile({ folder, name }, 100, reason, platform::FileKind::Regular,
                                     &outside),
                  "inside")
                << name << ": " << reason;
        EXPECT_FALSE(outside) << name;
    }
    for (const char *name : { "up.dpr", "sub/away.dpr", "twice.dpr", "out/o.dpr" }) {
        std::string reason;
        bool outside = false;
        EXPECT_EQ(platform::readFile({ folder, name }, 100, reason, platform::FileKind::Regular,
                                     &outside),
                  std::nullopt)
                << name;
        EXPECT_TRUE(outside) << name;
        EXPECT_EQ(reason, platform::leadsOutside(folder)) << name;
        const platform::WriteResult written = platform::writeFile({ folder, name }, "written");
        EXPECT_EQ(written.status, platform::WriteResult::Status::CannotCreate) << name;
        EXPECT_EQ(written.reason, platform::leadsOutside(folder)) << name;
    }
    EXPECT_EQ(fileBytes(dir.filePath("outside/o.dpr")), "outside");

    EXPECT_EQ(platform::writeFile({ folder, "sub/back.dpr" }, "written").status,
              platform::WriteResult::Status::Written);
    EXPECT_EQ(fileBytes(root + "/sub/real.dpr"), "written");
    EXPECT_TRUE(fs::is_symlink(toPath(root + "/sub/back.dpr")));
    EXPECT_TRUE(fs::is_symlink(toPath(root + "/relative.dpr")));
    EXPECT_EQ(
            std::distance(fs::directory_iterator(toPath(root + "/sub")), fs::directory_iterator()),
            3); // real.dpr, back.dpr, away.dpr: no temporary file left
}

// Someone who may write the tree moves each folder below the one named aside while -i works
// through it, and puts a link to a folder outside in its place. Wherever the changes meet the
// run, it reads and writes nothing outside, and leaves nothing there; each file inside ends
// sorted or as it was.
TEST(WalkRace, NothingOutsideTheFolderNamedChangesWhileTheTreeChanges)
{
    constexpr int folders = 16, rounds = 20;
    TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string unsorted = unsortedProject();
    putFile(dir.path(), "sample.dpr", unsorted);
    ASSERT_EQ(sortCli({ "-i", "-q", dir.filePath("sample.dpr") }).code, ExitCode::Ok);
    const std::string sorted = fileBytes(dir.filePath("sample.dpr"));
    ASSERT_NE(sorted, unsorted);
    std::error_code error;
    fs::create_directory_symlink(toPath(dir.path()), toPath(dir.filePath("probe")), error);
    if (error || !fs::is_symlink(toPath(dir.filePath("probe"))))
        GTEST_SKIP() << "no symbolic links here: " << error.message();

    for (int round = 0; round < rounds; ++round) {
        const std::string repo = dir.filePath("repo" + std::to_string(round));
        const std::string outside = "outside" + std::to_string(round);
        for (int folder = 0; folder < folders; ++folder) {
            putFile(repo, folderName(folder) + "/p.dpr", unsorted);
            putFile(dir.filePath(outside), folderName(folder) + "/p.dpr", unsorted);
        }
        // Each round starts the changes at another folder, so that they meet the run, which
        // goes through the folders in order, at other points.
        const fs::path repoPath = toPath(repo), outsidePath = toPath(dir.filePath(outside));
        std::thread changes([&, round] {
            for (int i = 0; i < folders; ++i) {
                const std::string name = folderName((i + round * 5) % folders);
                std::error_code ignored;
                fs::rename(repoPath / name, repoPath / (".old" + name), ignored);
                fs::create_directory_symlink(fs::path("..") / outside / name, repoPath / name,
                                             ignored);
            }
        });
        const Result result = sortCli({ "-i", "-q", repo });
        changes.join();

        for (int folder = 0; folder < folders; ++folder) {
            const std::string name = folderName(folder);
            const fs::path there = outsidePath / name;
            EXPECT_EQ(fileBytes(pathString(there / "p.dpr")), unsorted) << pathString(there) << "\n"
                                                                        << result.err;
            EXPECT_EQ(std::distance(fs::directory_iterator(there), fs::directory_iterator()), 1)
                    << pathString(there);
            const fs::path moved = repoPath / (".old" + name);
            const std::string inside = fileBytes(pathString(moved / "p.dpr"));
            EXPECT_TRUE(inside == unsorted || inside == sorted) << pathString(moved);
        }
    }
}

} // namespace
