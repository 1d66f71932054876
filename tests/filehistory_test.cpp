/*
 * Checks the list of recent file names: lookup by position ignoring case, and updates that append
 * only unseen names.
 */
#include "common/filehistory.h"

#include <gtest/gtest.h>

TEST(FileHistory, FindsEntriesWithoutRegardToCase)
{
    const FileHistory history({ u"C:\\Src\\App.dpr", u"D:\\Проект\\Main.dpr" });
    EXPECT_EQ(history.indexOf(u"c:\\src\\APP.DPR"), 0);
    // Case folding must reach beyond ASCII: the Cyrillic capital in the stored name matches its
    // small form.
    EXPECT_EQ(history.indexOf(u"d:\\проект\\main.dpr"), 1);
    EXPECT_FALSE(history.contains(u"C:\\Src\\App2.dpr"));
    EXPECT_FALSE(history.contains(u""));
}

TEST(UpdateFileHistory, AddsNewNamesAtTheEndAndKeepsTheNewestEight)
{
    using Names = std::vector<std::u16string>;
    FileHistory history({ u"A.dpr", u"B.dpr" });
    UpdateFileHistory(history, u"a.DPR"); // present without regard to case: not moved
    UpdateFileHistory(history, u"B.dpr");
    EXPECT_EQ(history.entries(), (Names{ u"A.dpr", u"B.dpr" }));

    UpdateFileHistory(history, u""); // an empty name is an entry like any other
    UpdateFileHistory(history, u"");
    EXPECT_EQ(history.entries(), (Names{ u"A.dpr", u"B.dpr", u"" }));

    // Three entries plus these five make eight, so the list is full but nothing has dropped out.
    for (const char16_t *name : { u"3", u"4", u"5", u"6", u"7" })
        UpdateFileHistory(history, name);
    EXPECT_EQ(history.size(), FileHistory::DropDownCount);
    // A ninth name pushes out the oldest, A.dpr, at the front.
    UpdateFileHistory(history, u"9");
    EXPECT_EQ(history.entries(), (Names{ u"B.dpr", u"", u"3", u"4", u"5", u"6", u"7", u"9" }));
}
