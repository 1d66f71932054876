#include "common/projecttext.h"
#include "tests/namedcase.h"

#include "common/linebreaks.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// `text` with every LF made CR LF, so that cases read as lines.
std::u16string crlf(std::u16string_view text)
{
    std::u16string result;
    for (const char16_t c : text) {
        if (c == u'\n')
            result += u'\r';
        result += c;
    }
    return result;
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
    for (const std::u16string_view text : { u"", u"\r\n", u"\n", u"a", u"a\r\n\r\n" })
        EXPECT_EQ(ProjectText::hasLines(text), ProjectText(std::u16string(text)).lineCount() > 0);
}

TEST(ProjectText, SplitsAtEveryKindOfBreakAndJoinsWithCrLf)
{
    const ProjectText text(u"a\nb\rc\r\n\r\nd");
    EXPECT_EQ(text.lineCount(), 5);
    EXPECT_EQ(text.line(1), u"b");
    EXPECT_EQ(text.line(3), u"");
    EXPECT_EQ(text.text(), crlf(u"a\nb\nc\n\nd"));
    // A CR LF split across nothing else stays one break.
    EXPECT_EQ(ProjectText(u"\r\r\n").lineCount(), 2);
}

// The break search tests four units at a time; a break, or a unit below CR that is no break,
// may stand at any place in such a group, one group may end with CR and the next start with
// LF, and units at or above 0x8000 stand beside them.
TEST(LineBreaks, FindBreakFindsEveryBreakWhereverItStands)
{
    const std::u16string fillers[] = { u"a", u"\t", u"\xFFFF", u"\x800D", u"\x000E" };
    for (std::size_t size = 0; size <= 13; ++size) {
        for (const std::u16string &filler : fillers) {
            for (std::size_t at = 0; at < size; ++at) {
                for (const char16_t brk : { u'\r', u'\n' }) {
                    std::u16string text;
                    for (std::size_t i = 0; i < size; ++i)
                        text += filler;
                    text[at] = brk;
                    for (std::size_t from = 0; from <= at; ++from)
                        EXPECT_EQ(linebreaks::findBreak(text, from), at)
                                << "size " << size << ", break at " << at << ", from " << from;
                    EXPECT_EQ(linebreaks::findBreak(text, at + 1), text.size());
                }
            }
        }
    }
    EXPECT_EQ(ProjectText(u"abc\r\ndef\tgh\rij\nk").lineCount(), 4);
}

TEST(ProjectText, ReadingPastTheEndGivesEmptyText)
{
    const ProjectText text(u"a\r\nb");
    EXPECT_EQ(text.line(1), u"b");
    EXPECT_EQ(text.line(2), u"");
    EXPECT_EQ(text.line(100), u"");
    EXPECT_EQ(text.line(-1), u"");
}

TEST(ProjectText, ReplacesCharactersButNotBreaks)
{
    ProjectText text(u"a\r\nb\r\n");
    text.replaceLine(0, u"x");
    EXPECT_EQ(text.text(), crlf(u"x\nb\n"));
    text.replaceLine(3, u"past");
    EXPECT_EQ(text.text(), crlf(u"x\nb\n"));
    // The empty last line after a final break can be replaced.
    text.replaceLine(2, u"c");
    EXPECT_EQ(text.text(), crlf(u"x\nb\nc"));
    EXPECT_EQ(text.lineCount(), 3);
}

struct DeleteCase : NamedCase
{
    std::u16string_view before;
    std::ptrdiff_t index;
    std::u16string_view after;
};

class ProjectTextDelete : public testing::TestWithParam<DeleteCase>
{ };

TEST_P(ProjectTextDelete, RemovesTheLineWithItsBreak)
{
    ProjectText text(crlf(GetParam().before));
    text.deleteLines(GetParam().index, 1);
    EXPECT_EQ(text.text(), crlf(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectTextDelete,
                         testing::Values(DeleteCase{ "middle", u"a\nb\nc", 1, u"a\nc" },
                                         DeleteCase{ "first", u"a\nb\nc", 0, u"b\nc" },
                                         // the last line loses only its characters
                                         DeleteCase{ "last", u"a\nb", 1, u"a\n" },
                                         DeleteCase{ "last_before_break", u"a\nb\n", 1, u"a\n" },
                                         DeleteCase{ "empty_last", u"a\nb\n", 2, u"a\nb\n" },
                                         DeleteCase{ "past_the_end", u"a\nb", 5, u"a\nb" },
                                         DeleteCase{ "empty_text", u"", 0, u"" }),
                         CaseName());

TEST(ProjectText, DeletingARunEqualsDeletingOneLineAtATime)
{
    const std::u16string original = crlf(u"0\n1\n2\n3\n4");
    for (std::ptrdiff_t from = 0; from <= 6; ++from) {
        for (std::ptrdiff_t count = 0; count <= 7; ++count) {
            ProjectText one(original), run(original);
            for (std::ptrdiff_t k = 0; k < count; ++k)
                one.deleteLines(from, 1);
            run.deleteLines(from, count);
            EXPECT_EQ(run.text(), one.text()) << "from " << from << " count " << count;
        }
    }
}

TEST(ProjectText, InsertsAboveALine)
{
    ProjectText text(u"a\r\nb");
    text.insertLine(1, u"x");
    EXPECT_EQ(text.text(), crlf(u"a\nx\nb"));
    text.insertLine(9, u"past");
    EXPECT_EQ(text.text(), crlf(u"a\nx\nb"));
}

// The lines are views into buffers the text holds: a copy must keep what it shows whatever
// happens to the original, a moved text must keep its lines (short ones live inside the string
// object itself), and text made from its own lines must survive.
TEST(ProjectText, CopiesMovesAndSelfReferencesKeepTheirLines)
{
    auto original = std::make_unique<ProjectText>(u"a\r\nb\r\nc");
    original->replaceLine(1, u"B");
    const ProjectText copy = *original;
    original->replaceLine(0, u"A");
    original.reset();
    EXPECT_EQ(copy.text(), u"a\r\nB\r\nc");

    ProjectText source(u"ab");
    source.replaceLine(0, u"xy");
    source.insertLine(0, u"z");
    const ProjectText moved = std::move(source);
    EXPECT_EQ(moved.text(), u"z\r\nxy");
    ProjectText assigned;
    assigned = moved;
    EXPECT_EQ(assigned, moved);

    // A line given a break of its own stays one line in a copy.
    ProjectText broken(u"a");
    broken.replaceLine(0, u"x\ny");
    const ProjectText brokenCopy = broken;
    EXPECT_EQ(brokenCopy.lineCount(), 1);
    EXPECT_EQ(brokenCopy, broken);

    ProjectText text(u"first\r\nsecond");
    text = ProjectText(std::u16string(text.lineView(1)));
    EXPECT_EQ(text.text(), u"second");
    text.replaceLine(0, text.line(0) + u"!");
    text.insertLine(0, text.lineView(0));
    EXPECT_EQ(text.text(), u"second!\r\nsecond!");
}

// Replaced lines are kept until the text is laid out afresh, which must happen before they
// pile up: the text stays right through many rewrites of the same line.
TEST(ProjectText, ManyReplacementsKeepTheTextRight)
{
    ProjectText text(u"head\r\nbody\r\ntail");
    const std::u16string longLine(5000, u'x');
    for (int i = 0; i < 200; ++i) {
        const std::string number = std::to_string(i);
        text.replaceLine(1, longLine + std::u16string(number.begin(), number.end()));
        text.replaceLine(0, text.lineView(0)); // a view into what the replacement may move
    }
    EXPECT_EQ(text.line(1), longLine + u"199");
    EXPECT_EQ(text.line(0), u"head");
    EXPECT_EQ(text.line(2), u"tail");
    EXPECT_EQ(text.lineCount(), 3);
}

// A buffer handed over whole stays the lines' home through a move, short (held inside the
// string object) or long, and through many handovers that make the text lay itself out afresh;
// a part past the last line is ignored.
TEST(ProjectText, ReplacesLinesFromAKeptBuffer)
{
    ProjectText text(u"a\r\nb\r\nc");
    text.replaceLines(u"xyz", { { 0, 0, 1 }, { 2, 1, 2 }, { 7, 0, 1 } });
    const ProjectText moved = std::move(text);
    EXPECT_EQ(moved.text(), u"x\r\nb\r\nyz");

    ProjectText many(u"head\r\nbody");
    const std::u16string longLine(5000, u'x');
    for (int i = 0; i < 200; ++i) {
        const std::string number = std::to_string(i);
        many.replaceLines(longLine + std::u16string(number.begin(), number.end()),
                          { { 1, 0, longLine.size() + number.size() } });
    }
    EXPECT_EQ(many.line(1), longLine + u"199");
    EXPECT_EQ(many.line(0), u"head");
    EXPECT_EQ(many.lineCount(), 2);
}

// A rewrite of most lines lets the old buffers go and moves the lines it left into one of their
// own: every line, replaced, stored earlier or left as read, must still read the same after it,
// and views taken afterwards must stay usable for further edits.
TEST(ProjectText, KeepsEveryLineWhenARewriteReplacesMostOfThem)
{
    std::u16string source;
    for (int i = 0; i < 1000; ++i) {
        const std::string number = std::to_string(i);
        source += (i > 0 ? u"\r\n" : u"") + std::u16string(u"line ")
                + std::u16string(number.begin(), number.end());
    }
    ProjectText text(source);
    ProjectText expected(source);
    text.replaceLine(1, u"stored earlier");
    expected.replaceLine(1, u"stored earlier");
    std::u16string laid;
    std::vector<ProjectText::LinePart> parts;
    for (std::ptrdiff_t i = 3; i < 1000; ++i) {
        const std::u16string line = u"new " + text.line(i);
        parts.push_back({ i, laid.size(), line.size() });
        laid += line;
        expected.replaceLine(i, line);
    }
    text.replaceLines(laid, parts);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.line(0), u"line 0");
    EXPECT_EQ(text.line(1), u"stored earlier");
    EXPECT_EQ(text.line(999), u"new line 999");

    text.insertLine(0, text.lineView(2));
    text.replaceLine(5, text.lineView(1));
    expected.insertLine(0, u"line 2");
    expected.replaceLine(5, u"line 0");
    EXPECT_EQ(text.text(), expected.text());
}
