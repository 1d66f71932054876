#include "filehistory.h"

#include <gtest/gtest.h>

TEST(FileHistory, FindsEntriesWithoutRegardToCase)
{
    const FileHistory history({ u"C:\\Src\\App.dpr", u"D:\\Проект\\Main.dpr" });
    EXPECT_EQ(history.indexOf(u"c:\\src\\APP.DPR"), 0);
    EXPECT_EQ(history.indexOf(u"d:\\проект\\main.dpr"), 1);
    EXPECT_FALSE(history.contains(u"C:\\Src\\App2.dpr"));
    EXPECT_FALSE(history.contains(u""));
}
