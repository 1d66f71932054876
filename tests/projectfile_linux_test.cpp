// Project files on a Linux system: what the C library's modes and limits make of a save.
// tests/CMakeLists.txt builds this file on Linux only.

#include "projectfile/projectfile.h"
#include "tests/projectfiledisk.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include <sys/resource.h>

// A file keeps its mode bits (Windows keeps its attributes through ReplaceFileW).
TEST_F(ProjectFileDisk, KeepsThePermissionsOfTheFileItReplaces)
{
    namespace fs = std::filesystem;
    const std::string name = path("kept.dpr");
    ASSERT_TRUE(writeBytes(name, "old"));
    const fs::perms permissions =
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(toPath(name), permissions);
    writeProjectFile(name, "new");
    EXPECT_EQ(fileBytes(name), "new");
    EXPECT_EQ(fs::status(toPath(name)).permissions() & fs::perms::mask, permissions);
}

// A file size limit makes the write itself fail, after the file was created: the save must
// leave the project file as it was, neither empty nor half written.
class ProjectFileWriteFailure : public ProjectFileDisk
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    void TearDown() override
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(ProjectFileWriteFailure, LeavesTheOldBytesAndNoNewFile)
{
    const std::string existing = path("existing.dpr");
    ASSERT_TRUE(writeBytes(existing, "old bytes\r\n"));
    const std::string tooLarge(64 * 1024, 'x');
    const std::string failed = "Stream write error. " + std::generic_category().message(EFBIG);

    EXPECT_EQ(errorOf([&] { writeProjectFile(existing, tooLarge); }), failed);
    EXPECT_EQ(fileBytes(existing), "old bytes\r\n");
    const std::string justTooLarge(4097, 'y');
    EXPECT_EQ(errorOf([&] { writeProjectFile(existing, justTooLarge); }), failed);
    EXPECT_EQ(fileBytes(existing), "old bytes\r\n");

    EXPECT_EQ(errorOf([&] { writeProjectFile(path("new.dpr"), tooLarge); }), failed);
    EXPECT_EQ(entries(), std::vector<std::string>{ "existing.dpr" })
            << "no new file, no temporary left";
}
