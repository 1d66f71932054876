#include "cli.h"
#include "qtprinters.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString dataPath(const QString &name)
{
    return QStringLiteral(KELVANE_TEST_DATA "/cli/") + name;
}

struct Result
{
    ExitCode code;
    QByteArray out;
    QString err;
};

Result sortCli(QStringList args, const QByteArray &input = QByteArray())
{
    QBuffer in, out, err;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    args.prepend(u"kelvane-sort"_s);
    const ExitCode code = run(args, out, err, &in);
    return { code, out.data(), QString::fromUtf8(err.data()) };
}

// Working copies of fixtures, for the modes that write.
class CliFiles : public testing::Test
{
protected:
    QString copy(const QString &fixture)
    {
        const QString name = dir.filePath(fixture);
        QFile::copy(dataPath(fixture), name);
        QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return name;
    }
    // Sets the file's modification time well into the past, so that a rewrite would show.
    static QDateTime age(const QString &name)
    {
        QFile file(name);
        const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3).addMSecs(-123);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(past, QFileDevice::FileModificationTime);
        return QFileInfo(name).lastModified();
    }

    QTemporaryDir dir;
};

struct Encoded
{
    const char *encoding;
    QStringList options;
};

class CliEncodings : public CliFiles, public testing::WithParamInterface<Encoded>
{
protected:
    QString unsorted() const
    {
        return u"unsorted-%1.dpr"_s.arg(QLatin1StringView(GetParam().encoding));
    }
    QString sorted() const
    {
        return u"sorted-%1.dpr"_s.arg(QLatin1StringView(GetParam().encoding));
    }
};

} // namespace

TEST_P(CliEncodings, PrintsTheRewriteInTheFilesOwnEncoding)
{
    const Result fromFile = sortCli(GetParam().options + QStringList{ dataPath(unsorted()) });
    EXPECT_EQ(fromFile.code, ExitCode::Ok);
    EXPECT_EQ(fromFile.out, fileBytes(dataPath(sorted())));
    EXPECT_EQ(fromFile.err, QString());

    const Result fromStdin = sortCli(GetParam().options, fileBytes(dataPath(unsorted())));
    EXPECT_EQ(fromStdin.code, ExitCode::Ok);
    EXPECT_EQ(fromStdin.out, fileBytes(dataPath(sorted())));
}

TEST_P(CliEncodings, RewritesInPlaceOnlyWhatChanges)
{
    const QString name = copy(unsorted());
    EXPECT_EQ(sortCli(GetParam().options + QStringList{ u"--check"_s, name }).code,
              ExitCode::WouldChange);
    EXPECT_EQ(sortCli(GetParam().options + QStringList{ u"-i"_s, name }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(name), fileBytes(dataPath(sorted())));

    const QDateTime aged = age(name);
    EXPECT_EQ(sortCli(GetParam().options + QStringList{ u"--in-place"_s, name }).code,
              ExitCode::Ok);
    EXPECT_EQ(QFileInfo(name).lastModified(), aged) << "an unchanged file was written";
    const Result check = sortCli(GetParam().options + QStringList{ u"--check"_s, name });
    EXPECT_EQ(check.code, ExitCode::Ok);
    EXPECT_EQ(check.out, QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
        Fixtures, CliEncodings,
        testing::Values(Encoded{ "utf8", {} }, Encoded{ "utf16le", {} }, Encoded{ "utf16be", {} },
                        Encoded{ "ansi1251", { u"--ansi-codepage"_s, u"windows-1251"_s } }),
        [](const testing::TestParamInfo<Encoded> &p) { return std::string(p.param.encoding); });

TEST_F(CliFiles, CheckListsTheFilesThatWouldChangeAndWritesNothing)
{
    const QString unsorted = copy(u"unsorted-utf8.dpr"_s);
    const QString lf = copy(u"unsorted-utf8-lf.dpr"_s);
    const QString sorted = copy(u"sorted-utf8.dpr"_s);
    const Result result = sortCli({ u"--check"_s, unsorted, sorted, lf });
    EXPECT_EQ(result.code, ExitCode::WouldChange);
    EXPECT_EQ(result.out,
              (unsorted + u": would be rewritten\n"_s + lf + u": would be rewritten\n"_s).toUtf8());
    EXPECT_EQ(fileBytes(unsorted), fileBytes(dataPath(u"unsorted-utf8.dpr"_s)));
    EXPECT_EQ(fileBytes(lf), fileBytes(dataPath(u"unsorted-utf8-lf.dpr"_s)));
}

TEST_F(CliFiles, MakesLineBreaksCrLfLikeTheWindowsSave)
{
    const QString lf = copy(u"unsorted-utf8-lf.dpr"_s);
    EXPECT_EQ(sortCli({ u"-i"_s, lf }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(lf), fileBytes(dataPath(u"sorted-utf8.dpr"_s)));
}

TEST_F(CliFiles, ShowsTheDiff)
{
    const QString name = dataPath(u"unsorted-utf8.dpr"_s);
    const QString expected = u"--- %1\n"
                             "+++ %1\n"
                             "@@ -2,10 +2,10 @@\n"
                             " { Учёт заказов склада }\n"
                             " uses\n"
                             "   Forms,\n"
                             "-  Orders in 'Source\\Orders.pas' {OrdersFM},\n"
                             "+  Settings  in 'Source\\Base\\Settings.pas',\n"
                             "   Customers in 'Source\\Customers.pas' {Клиенты},\n"
                             "-  Settings in 'Source\\Base\\Settings.pas';\n"
                             "-\n"
                             "+  Orders    in 'Source\\Orders.pas' {OrdersFM};\n"
                             "+{ Total: 2 customer modules, 1 base modules }\n"
                             " {$R *.res}\n"
                             " \n"
                             " begin\n"_s.arg(name);
    const Result diff = sortCli({ u"--diff"_s, name });
    EXPECT_EQ(diff.code, ExitCode::Ok);
    EXPECT_EQ(QString::fromUtf8(diff.out), expected);

    const Result checkDiff = sortCli({ u"--check"_s, u"--diff"_s, name });
    EXPECT_EQ(checkDiff.code, ExitCode::WouldChange);
    EXPECT_EQ(QString::fromUtf8(checkDiff.out), name + u": would be rewritten\n"_s + expected);

    EXPECT_EQ(sortCli({ u"--diff"_s, dataPath(u"sorted-utf8.dpr"_s) }).out, QByteArray());
}

// The rewrite damages irregular lines in the block, so the modes that write or judge files
// refuse them unless forced, naming each line; printing only warns.
TEST_F(CliFiles, RefusesToRewriteIrregularLinesUnlessForced)
{
    const QString name = copy(u"irregular.dpr"_s);
    const QByteArray original = fileBytes(name);
    const QString lines[] = {
        name + u":3: line in the uses block is not a unit line and would be re-laid"_s,
        name + u":4: line in the uses block is not a unit line and would be re-laid"_s,
        name + u":6: line in the uses block is not a unit line and would be re-laid"_s,
    };
    for (const QString &mode : { u"-i"_s, u"--check"_s }) {
        const Result refused = sortCli({ mode, name });
        EXPECT_EQ(refused.code, ExitCode::Error) << mode.toStdString();
        for (const QString &line : lines)
            EXPECT_TRUE(refused.err.contains(u"kelvane-sort: error: "_s + line))
                    << refused.err.toStdString();
        EXPECT_EQ(fileBytes(name), original) << mode.toStdString();
    }

    const Result printed = sortCli({ name });
    EXPECT_EQ(printed.code, ExitCode::Ok);
    for (const QString &line : lines)
        EXPECT_TRUE(printed.err.contains(u"kelvane-sort: warning: "_s + line))
                << printed.err.toStdString();
    EXPECT_TRUE(printed.out.contains("        in $IFDEF DEBUG,\r\n")) << "printed as rewritten";

    EXPECT_EQ(sortCli({ u"--check"_s, u"--force"_s, name }).code, ExitCode::WouldChange);
    EXPECT_EQ(sortCli({ u"-i"_s, u"--force"_s, name }).code, ExitCode::Ok);
    EXPECT_EQ(fileBytes(name), printed.out);
}

TEST_F(CliFiles, LeavesAFileWithoutABlockAlone)
{
    const QString name = copy(u"noblock.dpr"_s);
    const QByteArray original = fileBytes(name);
    const QString warning =
            u"kelvane-sort: warning: %1: no uses block with project units found\n"_s.arg(name);
    for (const QString &mode : { u"-i"_s, u"--check"_s }) {
        const Result result = sortCli({ mode, name });
        EXPECT_EQ(result.code, ExitCode::Ok) << mode.toStdString();
        EXPECT_EQ(result.err, warning);
        EXPECT_EQ(fileBytes(name), original) << "not even its line breaks";
    }
    const Result printed = sortCli({ name });
    EXPECT_EQ(printed.code, ExitCode::Ok);
    EXPECT_EQ(printed.out, QByteArray(original).replace("\n", "\r\n"));
    EXPECT_EQ(printed.err, warning);
}

TEST_F(CliFiles, ReportsEachFailingFileAndGoesOn)
{
    const QString missing = dir.filePath(u"missing.dpr"_s);
    const QString good = copy(u"unsorted-utf8.dpr"_s);
    const Result result = sortCli({ missing, good });
    EXPECT_EQ(result.code, ExitCode::Error);
    EXPECT_EQ(
            result.err,
            u"kelvane-sort: error: %1: Cannot open file \"%2\". No such file or directory\n"_s.arg(
                    missing, QDir::toNativeSeparators(missing)));
    EXPECT_EQ(result.out, fileBytes(dataPath(u"sorted-utf8.dpr"_s)));

    // Read in a code page that does not define all of its bytes, a file could not be written
    // back as it was: refused rather than corrupted.
    const QString ansi = copy(u"unsorted-ansi1251.dpr"_s);
    const Result unwritable = sortCli({ u"--ansi-codepage"_s, u"Shift_JIS"_s, u"-i"_s, ansi });
    EXPECT_EQ(unwritable.code, ExitCode::Error);
    EXPECT_EQ(unwritable.err,
              u"kelvane-sort: error: %1: No mapping for the Unicode character "
              "exists in the target multi-byte code page\n"_s.arg(ansi));
    EXPECT_EQ(fileBytes(ansi), fileBytes(dataPath(u"unsorted-ansi1251.dpr"_s)));
}

TEST(Cli, RejectsBadArguments)
{
    const struct
    {
        QStringList args;
        const char *message;
    } cases[] = {
        { { u"--bogus"_s }, "kelvane-sort: error: Unknown option 'bogus'.\n" },
        { { u"-i"_s, u"--check"_s, u"a.dpr"_s },
          "kelvane-sort: error: -i cannot be combined with --check or --diff\n" },
        { { u"--ansi-codepage"_s, u"windows-99999"_s },
          "kelvane-sort: error: unknown code page \"windows-99999\"\n" },
        { { u"-i"_s },
          "kelvane-sort: error: <stdin>: standard input cannot be rewritten in place\n" },
    };
    for (const auto &c : cases) {
        const Result result = sortCli(c.args);
        EXPECT_EQ(result.code, ExitCode::Error) << c.message;
        EXPECT_TRUE(result.err.startsWith(QString::fromUtf8(c.message)))
                << result.err.toStdString();
        EXPECT_EQ(result.out, QByteArray());
    }
}

TEST(Cli, HelpListsTheExitCodesAndVersionPrintsTheVersion)
{
    const Result help = sortCli({ u"--help"_s });
    EXPECT_EQ(help.code, ExitCode::Ok);
    EXPECT_TRUE(help.out.startsWith("Usage: kelvane-sort [options] [FILE...]\n"));
    for (const char *line : { "  0  Ok", "  1  WouldChange", "  2  Error" })
        EXPECT_TRUE(help.out.contains(line)) << line;

    const Result version = sortCli({ u"--version"_s, u"ignored.dpr"_s });
    EXPECT_EQ(version.code, ExitCode::Ok);
    EXPECT_EQ(version.out, QByteArray("kelvane-sort " KELVANE_VERSION "\n"));
}

// ---- The built program -----------------------------------------------------------------------

namespace {

struct Finished
{
    int exitCode;
    QByteArray out;
};

Finished runProgram(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral(KELVANE_SORT_PROGRAM), args);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return { process.exitCode(), process.readAllStandardOutput() };
}

} // namespace

TEST_F(CliFiles, TheProgramPassesBytesThroughItsStandardStreamsUnchanged)
{
    const Finished piped = runProgram({}, fileBytes(dataPath(u"unsorted-utf16le.dpr"_s)));
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, fileBytes(dataPath(u"sorted-utf16le.dpr"_s)));
}

TEST_F(CliFiles, TheProgramsExitCodesServeACheckInCi)
{
    const QString name = copy(u"unsorted-utf16be.dpr"_s);
    EXPECT_EQ(runProgram({ u"--check"_s, name }).exitCode, int(ExitCode::WouldChange));
    EXPECT_EQ(runProgram({ u"-i"_s, name }).exitCode, int(ExitCode::Ok));
    EXPECT_EQ(runProgram({ u"--check"_s, name }).exitCode, int(ExitCode::Ok));
    EXPECT_EQ(runProgram({ dir.filePath(u"missing.dpr"_s), name }).exitCode, int(ExitCode::Error));
}
