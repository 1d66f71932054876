#include "platform.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// A name below a held folder leads to a file inside it, through links that stay inside, and
// to nothing outside, however it would get there; a write through a link lands on what it
// leads to, and the link stays.
TEST(Beneath, ReadsAndWritesOnlyInsideTheFolderHeld)
{
    TemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.filePath("root");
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
    link(full + "/root/sub/real.dpr", "absolute.dpr");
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

} // namespace
