#include "error.h"
#include "projectfile.h"
#include "qtprinters.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(KELVANE_TEST_DATA "/projectfile/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

// The text every fixture holds, as the editor holds it.
const QString fixtureText = u"program Warehouse;\r\n"
                            "{ Учёт заказов склада }\r\n"
                            "uses\r\n"
                            "  Forms,\r\n"
                            "  Orders in 'Source\\Orders.pas' {OrdersFM},\r\n"
                            "  Customers in 'Source\\Customers.pas' {Клиенты},\r\n"
                            "  Settings in 'Source\\Base\\Settings.pas';\r\n"
                            "\r\n"
                            "{$R *.res}\r\n"
                            "\r\n"
                            "begin\r\n"
                            "  Application.Run;\r\n"
                            "end.\r\n"_s;

const QString noMapping =
        u"No mapping for the Unicode character exists in the target multi-byte code page"_s;

// The system's reasons, as the platform words them.
#ifdef Q_OS_WIN
const QString noSuchFile = u"The system cannot find the file specified"_s;
const QString noSuchPath = u"The system cannot find the path specified"_s;
const QString noEmptyName = noSuchPath;
const QString isDirectory = u"Access is denied"_s;
#else
const QString noSuchFile = u"No such file or directory"_s;
const QString noSuchPath = noSuchFile;
const QString noEmptyName = noSuchFile;
const QString isDirectory = u"Is a directory"_s;
#endif

} // namespace

// ---- Encodings -------------------------------------------------------------------------------

struct RoundTrip
{
    const char *file;
    TextEncoding encoding;
    bool finalBreak;
};

class ProjectFileRoundTrip : public testing::TestWithParam<RoundTrip>
{ };

TEST_P(ProjectFileRoundTrip, DecodesToTheTextAndEncodesBackByteForByte)
{
    const RoundTrip c = GetParam();
    const QByteArray bytes = fixture(c.file);
    ASSERT_EQ(detectEncoding(bytes), c.encoding);
    const QString text = decodeProjectText(bytes, c.encoding, u"windows-1251"_s);
    EXPECT_EQ(text, c.finalBreak ? fixtureText : fixtureText.chopped(2));
    EXPECT_EQ(encodeProjectText(text, c.encoding, u"windows-1251"_s), bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProjectFileRoundTrip,
                         testing::Values(RoundTrip{ "utf8.dpr", TextEncoding::Utf8, true },
                                         RoundTrip{ "utf16le.dpr", TextEncoding::Utf16LE, true },
                                         RoundTrip{ "utf16be.dpr", TextEncoding::Utf16BE, false },
                                         RoundTrip{ "ansi1251.dpr", TextEncoding::Ansi, true }));

TEST(ProjectFile, LfAndLoneCrFilesComeBackWithCrLf)
{
    EXPECT_EQ(encodeProjectText(decodeProjectText(fixture("utf8-lf.dpr"), TextEncoding::Utf8),
                                TextEncoding::Utf8),
              fixture("utf8.dpr"));
    EXPECT_EQ(encodeProjectText(decodeProjectText(fixture("ansi1251-mixed.dpr"), TextEncoding::Ansi,
                                                  u"windows-1251"_s),
                                TextEncoding::Ansi, u"windows-1251"_s),
              fixture("ansi1251.dpr"));
}

TEST(ProjectFile, MakesEveryLoneBreakCrLf)
{
    const struct
    {
        const char *bytes;
        QString text;
    } cases[] = {
        { "a\nb", u"a\r\nb"_s },           { "a\rb", u"a\r\nb"_s },     { "a\r\nb", u"a\r\nb"_s },
        { "\n\r", u"\r\n\r\n"_s }, // LF then CR are two breaks, not one reversed
        { "\r\r\n\n", u"\r\n\r\n\r\n"_s }, { "end.\r", u"end.\r\n"_s }, { "", u""_s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeProjectText(c.bytes, TextEncoding::Ansi, u"windows-1252"_s), c.text)
                << c.bytes;
}

TEST(ProjectFile, FindsTheEncodingFromTheMarkAlone)
{
    EXPECT_EQ(detectEncoding(QByteArray()), TextEncoding::Ansi);
    EXPECT_EQ(detectEncoding("\xEF\xBB"), TextEncoding::Ansi);
    EXPECT_EQ(detectEncoding("\xEF\xBB\xBF"), TextEncoding::Utf8);
    EXPECT_EQ(detectEncoding(QByteArray("\xFF\xFE\0\0", 4)), TextEncoding::Utf16LE);
    EXPECT_EQ(detectEncoding("\xFE\xFF"), TextEncoding::Utf16BE);
}

TEST(ProjectFile, KeepsASecondMarkAsPartOfTheText)
{
    const QByteArray bytes("\xEF\xBB\xBF\xEF\xBB\xBFx");
    const QString text = decodeProjectText(bytes, TextEncoding::Utf8);
    EXPECT_EQ(text, u"\uFEFFx"_s);
    EXPECT_EQ(encodeProjectText(text, TextEncoding::Utf8), bytes);
}

TEST(ProjectFile, RefusesBytesThatAreNotText)
{
    const struct
    {
        QByteArray bytes;
        TextEncoding encoding;
        QString codePage = QString();
    } cases[] = {
        { "\xEF\xBB\xBF"
          "a\xFF"
          "b",
          TextEncoding::Utf8 },
        { "\xEF\xBB\xBF"
          "a\xE2\x82",
          TextEncoding::Utf8 }, // cut off at the end
        { "\xEF\xBB\xBF"
          "\xC0\xAF",
          TextEncoding::Utf8 }, // overlong
        { "\xEF\xBB\xBF"
          "\xED\xA0\x80",
          TextEncoding::Utf8 }, // an encoded surrogate
        { "\xEF\xBB\xBF"
          "\x80",
          TextEncoding::Utf8 }, // a continuation byte alone
        { QByteArray("\xFF\xFE"
                     "a\0b",
                     5),
          TextEncoding::Utf16LE }, // half a character
        // Bytes the code page leaves undefined would be written back as other bytes.
        { "\x82\xA0 \xF2 ", TextEncoding::Ansi, u"Shift_JIS"_s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf([&] { decodeProjectText(c.bytes, c.encoding, c.codePage); }), noMapping)
                << c.bytes.toHex().constData();
}

TEST(ProjectFile, KeepsLoneSurrogatesOfUtf16FilesByteForByte)
{
    const QByteArray bytes("\xFF\xFE\x00\xD8"
                           "a\0",
                           6);
    EXPECT_EQ(encodeProjectText(decodeProjectText(bytes, TextEncoding::Utf16LE),
                                TextEncoding::Utf16LE),
              bytes);
}

TEST(ProjectFile, RefusesTextBeyondTheMemoCapacity)
{
    // Line breaks count as the CR LF they become.
    const QByteArray fits(MemoCapacity / 2, '\n');
    EXPECT_EQ(decodeProjectText(fits, TextEncoding::Ansi, u"windows-1252"_s).size(), MemoCapacity);
    EXPECT_EQ(
            errorOf([&] { decodeProjectText(fits + 'x', TextEncoding::Ansi, u"windows-1252"_s); }),
            u"Text exceeds memo capacity"_s);
    EXPECT_EQ(errorOf([&] {
                  decodeProjectText(QByteArray(3 * MemoCapacity + 3, 'x'), TextEncoding::Utf8);
              }),
              u"Text exceeds memo capacity"_s);
}

TEST(ProjectFile, NamesTheCharacterAndLineThatTheEncodingCannotHold)
{
    const struct
    {
        QString text;
        TextEncoding encoding;
        const char *codePage;
        QString message;
    } cases[] = {
        { u"a\r\n{ Ж }"_s, TextEncoding::Ansi, "windows-1252",
          u"The character U+0416 on line 2 cannot be written in code page windows-1252"_s },
        { u"ü"_s, TextEncoding::Ansi, "windows-1251",
          u"The character U+00FC on line 1 cannot be written in code page windows-1251"_s },
        { u"x\r\n\r\n\U0001F600"_s, TextEncoding::Ansi, "Shift_JIS",
          u"The character U+1F600 on line 3 cannot be written in code page Shift_JIS"_s },
        { u"a\nb\r\uFFFD"_s, TextEncoding::Ansi, "windows-1251",
          u"The character U+FFFD on line 3 cannot be written in code page windows-1251"_s },
        { u"ok\r\n"_s + QChar(0xD800), TextEncoding::Utf8, "",
          u"The character U+D800 on line 2 cannot be written in UTF-8"_s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf([&] {
                      encodeProjectText(c.text, c.encoding, QString::fromLatin1(c.codePage));
                  }),
                  c.message);
}

TEST(ProjectFile, RefusesAnUnknownCodePage)
{
    EXPECT_FALSE(isKnownCodePage(u"windows-99999"_s));
    EXPECT_EQ(errorOf([] { decodeProjectText("x", TextEncoding::Ansi, u"windows-99999"_s); }),
              u"Unknown code page \"windows-99999\""_s);
}

TEST(ProjectFile, PicksTheCodePageWindowsUsesForTheLocale)
{
    const struct
    {
        const char *locale;
        const char *codePage;
    } cases[] = {
        { "ru_RU", "windows-1251" }, { "uk_UA", "windows-1251" },
        { "sr_RS", "windows-1251" }, { "sr_Latn_RS", "windows-1250" },
        { "kk_KZ", "windows-1251" }, { "pl_PL", "windows-1250" },
        { "ro_RO", "windows-1250" }, { "el_GR", "windows-1253" },
        { "tr_TR", "windows-1254" }, { "he_IL", "windows-1255" },
        { "fa_IR", "windows-1256" }, { "lt_LT", "windows-1257" },
        { "vi_VN", "windows-1258" }, { "th_TH", "windows-874" },
        { "ja_JP", "Shift_JIS" },    { "zh_CN", "GBK" },
        { "zh_TW", "Big5" },         { "zh_HK", "Big5" },
        { "ko_KR", "windows-949" },  { "de_DE", "windows-1252" },
        { "C", "windows-1252" },
    };
    for (const auto &c : cases) {
        const QString page = ansiCodePageForLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(page, QString::fromLatin1(c.codePage)) << c.locale;
        EXPECT_TRUE(isKnownCodePage(page)) << "the codecs lack " << c.codePage;
    }
}

// ---- The disk --------------------------------------------------------------------------------

class ProjectFileDisk : public testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

TEST_F(ProjectFileDisk, CannotOpenNamesTheFullPathAndTheReason)
{
    const QString missing = path("missing.dpr");
    EXPECT_EQ(errorOf([&] { readProjectFile(missing); }),
              u"Cannot open file \"%1\". %2"_s.arg(QDir::toNativeSeparators(missing), noSuchFile));
    EXPECT_EQ(errorOf([] { readProjectFile(QString()); }),
              u"Cannot open file \"\". "_s + noEmptyName);
    EXPECT_EQ(errorOf([&] { readProjectFile(dir.path()); }),
              u"Cannot open file \"%1\". %2"_s.arg(nativeFullPath(dir.path()), isDirectory));
    // A relative name is shown expanded.
    EXPECT_EQ(errorOf([] { readProjectFile(u"no-such-dir/x.dpr"_s); }),
              u"Cannot open file \"%1\". %2"_s.arg(nativeFullPath(u"no-such-dir/x.dpr"_s),
                                                   noSuchPath));
}

TEST_F(ProjectFileDisk, RemembersTheEncodingOnceTheBytesAreRead)
{
    TextEncoding encoding = TextEncoding::Ansi;
    ASSERT_TRUE(writeBytes(path("bad.dpr"),
                           "\xEF\xBB\xBF"
                           "a\xFF"));
    EXPECT_EQ(errorOf([&] { loadProjectFile(path("bad.dpr"), encoding); }), noMapping);
    EXPECT_EQ(encoding, TextEncoding::Utf8) << "set before decoding failed";

    EXPECT_NE(errorOf([&] { loadProjectFile(path("missing.dpr"), encoding); }), u"(no error)"_s);
    EXPECT_EQ(encoding, TextEncoding::Utf8) << "left alone when nothing was read";

    ASSERT_TRUE(writeBytes(path("le.dpr"), fixture("utf16le.dpr")));
    EXPECT_EQ(loadProjectFile(path("le.dpr"), encoding), fixtureText);
    EXPECT_EQ(encoding, TextEncoding::Utf16LE);
}

TEST_F(ProjectFileDisk, SavesWithTheMarkAndTheTextExactlyAsHeld)
{
    const QString name = path("out.dpr");
    saveProjectFile(name, u"a\r\nb"_s, TextEncoding::Utf16BE);
    EXPECT_EQ(fileBytes(name), QByteArray("\xFE\xFF\0a\0\r\0\n\0b", 10));
    saveProjectFile(name, u"x\r\n"_s, TextEncoding::Utf8); // shorter: nothing of the old stays
    EXPECT_EQ(fileBytes(name), QByteArray("\xEF\xBB\xBFx\r\n"));
    EXPECT_EQ(entries(), QStringList{ u"out.dpr"_s });
}

TEST_F(ProjectFileDisk, CannotCreateNamesTheFullPathAndTheReason)
{
    const QString inMissingDir = path("no-such-dir/out.dpr");
    EXPECT_EQ(errorOf([&] { writeProjectFile(inMissingDir, "x"); }),
              u"Cannot create file \"%1\". %2"_s.arg(QDir::toNativeSeparators(inMissingDir),
                                                     noSuchPath));
    EXPECT_EQ(errorOf([] { writeProjectFile(QString(), "x"); }),
              u"Cannot create file \"\". "_s + noEmptyName);
    EXPECT_TRUE(errorOf([&] {
                    writeProjectFile(dir.path(), "x");
                }).startsWith(u"Cannot create file \"%1\". "_s.arg(nativeFullPath(dir.path()))));
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(ProjectFileDisk, AnUnwritableCharacterWritesNothing)
{
    const QString name = path("old.dpr");
    ASSERT_TRUE(writeBytes(name, "old bytes"));
    EXPECT_NE(
            errorOf([&] { saveProjectFile(name, u"Ж"_s, TextEncoding::Ansi, u"windows-1252"_s); }),
            u"(no error)"_s);
    EXPECT_EQ(fileBytes(name), QByteArray("old bytes"));
}

TEST_F(ProjectFileDisk, KeepsThePermissionsOfTheFileItReplaces)
{
    const QString name = path("kept.dpr");
    ASSERT_TRUE(writeBytes(name, "old"));
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadUser | QFileDevice::WriteUser;
    ASSERT_TRUE(QFile::setPermissions(name, permissions));
    writeProjectFile(name, "new");
    EXPECT_EQ(fileBytes(name), QByteArray("new"));
    EXPECT_EQ(QFile::permissions(name), permissions);
}

#ifdef Q_OS_LINUX
// A file size limit makes the write itself fail, after the file was created: the case that
// used to leave a project file empty or half written.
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
    const QString existing = path("existing.dpr");
    ASSERT_TRUE(writeBytes(existing, "old bytes\r\n"));
    const QByteArray tooLarge(64 * 1024, 'x');

    EXPECT_EQ(errorOf([&] { writeProjectFile(existing, tooLarge); }), u"Stream write error"_s);
    EXPECT_EQ(fileBytes(existing), QByteArray("old bytes\r\n"));
    // Small enough to wait in the write buffer, so the failure comes only with the last flush.
    const QByteArray buffered(8 * 1024, 'y');
    EXPECT_EQ(errorOf([&] { writeProjectFile(existing, buffered); }), u"Stream write error"_s);
    EXPECT_EQ(fileBytes(existing), QByteArray("old bytes\r\n"));

    EXPECT_EQ(errorOf([&] { writeProjectFile(path("new.dpr"), tooLarge); }),
              u"Stream write error"_s);
    EXPECT_EQ(entries(), QStringList{ u"existing.dpr"_s }) << "no new file, no temporary left";
}
#endif

// ---- File history ----------------------------------------------------------------------------

TEST(UpdateFileHistory, AddsNewNamesAtTheEndAndKeepsTheNewestEight)
{
    FileHistory history({ u"A.dpr"_s, u"B.dpr"_s });
    UpdateFileHistory(history, u"a.DPR"_s); // present without regard to case: not moved
    UpdateFileHistory(history, u"B.dpr"_s);
    EXPECT_EQ(history.entries(), (QStringList{ u"A.dpr"_s, u"B.dpr"_s }));

    UpdateFileHistory(history, QString()); // an empty name is an entry like any other
    UpdateFileHistory(history, QString());
    EXPECT_EQ(history.entries(), (QStringList{ u"A.dpr"_s, u"B.dpr"_s, QString() }));

    for (const char *name : { "3", "4", "5", "6", "7" })
        UpdateFileHistory(history, QString::fromLatin1(name));
    EXPECT_EQ(history.size(), FileHistory::DropDownCount);
    UpdateFileHistory(history, u"9"_s);
    EXPECT_EQ(
            history.entries(),
            (QStringList{ u"B.dpr"_s, QString(), u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"9"_s }));
}
