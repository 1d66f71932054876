#include "filehistory.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FileHistory, FindsEntriesWithoutRegardToCase)
{
    const FileHistory history({ u"C:\\Src\\App.dpr"_s, u"D:\\Проект\\Main.dpr"_s });
    EXPECT_EQ(history.indexOf(u"c:\\src\\APP.DPR"_s), 0);
    EXPECT_EQ(history.indexOf(u"d:\\проект\\main.dpr"_s), 1);
    EXPECT_FALSE(history.contains(u"C:\\Src\\App2.dpr"_s));
    EXPECT_FALSE(history.contains(QString()));
}
