#include "projecttext.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString crlf(const char *text)
{
    return QString::fromUtf8(text).replace(u"\n"_s, u"\r\n"_s);
}

} // namespace

TEST(ProjectText, CountsLinesWithoutTheEmptyLastLine)
{
    EXPECT_EQ(ProjectText().lineCount(), 0);
    EXPECT_EQ(ProjectText(u"").lineCount(), 0);
    EXPECT_EQ(ProjectText(u"\r\n").lineCount(), 1);
    EXPECT_EQ(ProjectText(u"a").lineCount(), 1);
    EXPECT_EQ(ProjectText(u"a\r\nb").lineCount(), 2);
    EXPECT_EQ(ProjectText(u"a\r\nb\r\n").lineCount(), 2);
    EXPECT_EQ(ProjectText(u"a\r\n\r\n").lineCount(), 2);
}

TEST(ProjectText, SplitsAtEveryKindOfBreakAndJoinsWithCrLf)
{
    const ProjectText text(u"a\nb\rc\r\n\r\nd");
    EXPECT_EQ(text.lineCount(), 5);
    EXPECT_EQ(text.line(1), u"b"_s);
    EXPECT_EQ(text.line(3), QString());
    EXPECT_EQ(text.text(), crlf("a\nb\nc\n\nd"));
    // A CR LF split across nothing else stays one break.
    EXPECT_EQ(ProjectText(u"\r\r\n").lineCount(), 2);
}

TEST(ProjectText, ReadingPastTheEndGivesEmptyText)
{
    const ProjectText text(u"a\r\nb");
    EXPECT_EQ(text.line(1), u"b"_s);
    EXPECT_EQ(text.line(2), QString());
    EXPECT_EQ(text.line(100), QString());
    EXPECT_EQ(text.line(-1), QString());
}

TEST(ProjectText, ReplacesCharactersButNotBreaks)
{
    ProjectText text(u"a\r\nb\r\n");
    text.replaceLine(0, u"x"_s);
    EXPECT_EQ(text.text(), crlf("x\nb\n"));
    text.replaceLine(3, u"past"_s);
    EXPECT_EQ(text.text(), crlf("x\nb\n"));
    // The empty last line after a final break can be replaced.
    text.replaceLine(2, u"c"_s);
    EXPECT_EQ(text.text(), crlf("x\nb\nc"));
    EXPECT_EQ(text.lineCount(), 3);
}

struct DeleteCase
{
    const char *before;
    qsizetype index;
    const char *after;
};

class ProjectTextDelete : public testing::TestWithParam<DeleteCase>
{ };

TEST_P(ProjectTextDelete, RemovesTheLineWithItsBreak)
{
    ProjectText text(crlf(GetParam().before));
    text.deleteLine(GetParam().index);
    EXPECT_EQ(text.text(), crlf(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectTextDelete,
                         testing::Values(DeleteCase{ "a\nb\nc", 1, "a\nc" },
                                         DeleteCase{ "a\nb\nc", 0, "b\nc" },
                                         // the last line loses only its characters
                                         DeleteCase{ "a\nb", 1, "a\n" },
                                         DeleteCase{ "a\nb\n", 1, "a\n" },
                                         DeleteCase{ "a\nb\n", 2, "a\nb\n" },
                                         DeleteCase{ "a\nb", 5, "a\nb" }, DeleteCase{ "", 0, "" }));

TEST(ProjectText, DeletingARunEqualsDeletingOneLineAtATime)
{
    const QString original = crlf("0\n1\n2\n3\n4");
    for (qsizetype from = 0; from <= 6; ++from) {
        for (qsizetype count = 0; count <= 7; ++count) {
            ProjectText one(original), run(original);
            for (qsizetype k = 0; k < count; ++k)
                one.deleteLine(from);
            run.deleteLines(from, count);
            EXPECT_EQ(run.text(), one.text()) << "from " << from << " count " << count;
        }
    }
}

TEST(ProjectText, InsertsAboveALine)
{
    ProjectText text(u"a\r\nb");
    text.insertLine(1, u"x"_s);
    EXPECT_EQ(text.text(), crlf("a\nx\nb"));
    text.insertLine(9, u"past"_s);
    EXPECT_EQ(text.text(), crlf("a\nx\nb"));
}

// The lines are views into storage the text shares with its copies: each copy must keep what
// it shows whatever happens to the others, and text made from its own lines must survive.
TEST(ProjectText, CopiesAndSelfReferencesKeepTheirLines)
{
    auto original = std::make_unique<ProjectText>(QString(u"a\r\nb\r\nc"_s));
    original->replaceLine(1, u"B"_s);
    const ProjectText copy = *original;
    original->replaceLine(0, u"A"_s);
    original.reset();
    EXPECT_EQ(copy.text(), u"a\r\nB\r\nc"_s);

    ProjectText text(u"first\r\nsecond"_s);
    text.setText(text.lineView(1));
    EXPECT_EQ(text.text(), u"second"_s);
    text.replaceLine(0, text.lineView(0).toString() + u"!"_s);
    text.insertLine(0, text.lineView(0).toString());
    EXPECT_EQ(text.text(), u"second!\r\nsecond!"_s);
}

// Replaced lines are kept until the text is laid out afresh, which must happen before they
// pile up: the text stays right through many rewrites of the same line.
TEST(ProjectText, ManyReplacementsKeepTheTextRight)
{
    ProjectText text(u"head\r\nbody\r\ntail"_s);
    const QString longLine(5000, u'x');
    for (int i = 0; i < 200; ++i)
        text.replaceLine(1, longLine + QString::number(i));
    EXPECT_EQ(text.line(1), longLine + u"199"_s);
    EXPECT_EQ(text.line(0), u"head"_s);
    EXPECT_EQ(text.line(2), u"tail"_s);
    EXPECT_EQ(text.lineCount(), 3);
}
