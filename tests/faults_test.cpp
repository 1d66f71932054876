// Faults and bad input where the program meets the disk: saves the system refuses, a save cut
// off by a kill, files that load to nothing or not at all, and kelvane-sort on a mix of good
// and bad files. Each case pins the whole outcome: the message, the bytes on disk, and that
// nothing else is left behind.
//
// The tests run as root in CI, where permission bits stop nothing; the cases that need them
// run in a child process that gives up root first. A full disk is a small tmpfs mounted in a
// child's own mount namespace, where the system allows one.

#include "cli.h"
#include "error.h"
#include "projectfile.h"
#include "qtprinters.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

const QString noMapping =
        u"No mapping for the Unicode character exists in the target multi-byte code page"_s;
const QString beyondCapacity = u"Text exceeds memo capacity"_s;

} // namespace

// ---- Loading ------------------------------------------------------------------------------------

struct LoadCase
{
    const char *name;
    QByteArray bytes;
    QString result; // the text, or the message when `fails`
    bool fails;
    TextEncoding encoding; // remembered, whether or not the text loads
};

class LoadEdgeFile : public testing::TestWithParam<LoadCase>
{ };

// A file that reads but holds no text, or half a character, still sets the encoding the next
// save writes with; one that loads comes back from a save byte for byte.
TEST_P(LoadEdgeFile, GivesItsResultAndRemembersTheEncoding)
{
    const LoadCase c = GetParam();
    QTemporaryDir dir;
    const QString name = dir.filePath(u"edge.dpr"_s);
    ASSERT_TRUE(writeBytes(name, c.bytes));
    TextEncoding encoding =
            c.encoding == TextEncoding::Ansi ? TextEncoding::Utf16BE : TextEncoding::Ansi;
    QString text;
    const QString message = errorOf([&] { text = loadProjectFile(name, encoding); });
    EXPECT_EQ(encoding, c.encoding);
    if (c.fails) {
        EXPECT_EQ(message, c.result);
        return;
    }
    ASSERT_EQ(message, u"(no error)"_s);
    EXPECT_EQ(text, c.result);
    const QString saved = dir.filePath(u"saved.dpr"_s);
    saveProjectFile(saved, text, encoding);
    EXPECT_EQ(fileBytes(saved), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
        Files, LoadEdgeFile,
        testing::Values(LoadCase{ "empty", QByteArray(), QString(), false, TextEncoding::Ansi },
                        LoadCase{ "utf8_mark_only", "\xEF\xBB\xBF", QString(), false,
                                  TextEncoding::Utf8 },
                        LoadCase{ "utf16le_mark_only", "\xFF\xFE", QString(), false,
                                  TextEncoding::Utf16LE },
                        LoadCase{ "utf16be_mark_only", "\xFE\xFF", QString(), false,
                                  TextEncoding::Utf16BE },
                        LoadCase{ "utf16le_odd",
                                  QByteArray("\xFF\xFE"
                                             "a\0b",
                                             5),
                                  noMapping, true, TextEncoding::Utf16LE },
                        LoadCase{ "utf16be_mark_and_one_byte", QByteArray("\xFE\xFF\0", 3),
                                  noMapping, true, TextEncoding::Utf16BE }),
        [](const testing::TestParamInfo<LoadCase> &p) { return std::string(p.param.name); });

// The text is refused for its size once its mark is known; a file far beyond the capacity is
// refused the same way without being read whole into memory.
TEST(LoadHugeFile, IsRefusedAfterItsMarkIsRemembered)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        qint64 size;
    } files[] = {
        { "one-character-too-many.dpr", 2 + 2 * (MemoCapacity + 1) },
        { "a-tebibyte.dpr", qint64(1) << 40 }, // sparse: it takes no room on the disk
    };
    for (const auto &f : files) {
        const QString name = dir.filePath(QString::fromLatin1(f.name));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("\xFF\xFE"), 2);
        if (!file.resize(f.size))
            GTEST_SKIP() << "this file system holds no sparse file of " << f.size << " bytes";
        file.close();
        TextEncoding encoding = TextEncoding::Ansi;
        EXPECT_EQ(errorOf([&] { loadProjectFile(name, encoding); }), beyondCapacity) << f.name;
        EXPECT_EQ(encoding, TextEncoding::Utf16LE) << f.name;
    }
}

// ---- Saving and loading as a user whom the permissions bind -------------------------------------

#ifdef Q_OS_UNIX

namespace {

const QByteArray skipped = QByteArrayLiteral("\0skipped: ");

QByteArray skip(const char *reason)
{
    return skipped + reason;
}

// Runs `body` in a forked child and returns what it returns, or `skipped` and a reason when the
// child could not set itself up. The child shares the disk but not the parent's privileges or
// mounts, and ends without running anything of the parent's.
QByteArray inChild(const std::function<QByteArray()> &body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return skip("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        QByteArray report;
        try {
            report = body();
        } catch (const std::exception &e) {
            report = QByteArray("uncaught: ") + e.what();
        }
        for (qsizetype done = 0; done < report.size();) {
            const ssize_t wrote =
                    write(channel[1], report.constData() + done, std::size_t(report.size() - done));
            if (wrote <= 0)
                _exit(2);
            done += wrote;
        }
        _exit(0);
    }
    close(channel[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            report.append(buffer, got);
        else if (errno != EINTR)
            break;
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
    return report;
}

// Gives up root for the unprivileged "nobody", so that permission bits bind as they bind a
// user. Without root they bind already.
QByteArray becomeUnprivileged()
{
    if (geteuid() != 0)
        return {};
    const passwd *nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0
        || geteuid() == 0)
        return skip("root cannot give up its privileges here");
    return {};
}

bool setMode(const QString &name, QFileDevice::Permissions permissions)
{
    return QFile::setPermissions(name, permissions);
}

constexpr auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
        | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
constexpr auto everyone =
        readOnly | QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

class Unprivileged : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(setMode(dir.path(), readOnly)); // "nobody" may look, not write
    }
    // Without root, the folders must be writable again to be removed.
    void TearDown() override
    {
        setMode(dir.path(), everyone);
        for (const QString &entry : entries(dir.path()))
            setMode(dir.filePath(entry), everyone);
    }

    QTemporaryDir dir;
};

} // namespace

struct PermissionCase
{
    const char *name;
    QFileDevice::Permissions folder;
    QFileDevice::Permissions file; // {} for a file that does not exist yet
    const char *reason; // after the full path; %1: the path again
};

class SaveWithoutPermission : public Unprivileged,
                              public testing::WithParamInterface<PermissionCase>
{ };

TEST_P(SaveWithoutPermission, SaysWhyAndLeavesTheFolderAsItWas)
{
    const PermissionCase c = GetParam();
    const QString target = dir.filePath(u"target"_s);
    ASSERT_TRUE(QDir().mkdir(target));
    const QString name = target + u"/Project.dpr"_s;
    const QByteArray old = "program Old;\r\n";
    if (c.file) {
        ASSERT_TRUE(writeBytes(name, old));
        ASSERT_TRUE(setMode(name, c.file));
    }
    ASSERT_TRUE(setMode(target, c.folder));
    const QStringList before = entries(target);

    const QByteArray report = inChild([&]() -> QByteArray {
        if (const QByteArray failed = becomeUnprivileged(); !failed.isEmpty())
            return failed;
        return errorOf([&] { saveProjectFile(name, u"program New;"_s, TextEncoding::Utf8); })
                .toUtf8();
    });
    if (report.startsWith(skipped))
        GTEST_SKIP() << report.mid(1).constData();
    EXPECT_EQ(QString::fromUtf8(report),
              u"Cannot create file \"%1\". "_s.arg(nativeFullPath(name))
                      + QString::fromLatin1(c.reason).replace(u"%1"_s, name));
    EXPECT_EQ(entries(target), before) << "no temporary file, no new file";
    if (c.file) {
        EXPECT_EQ(fileBytes(name), old);
    }
}

INSTANTIATE_TEST_SUITE_P(
        Cases, SaveWithoutPermission,
        testing::Values(
                // The file may be written, its folder may not: no room for the temporary copy.
                PermissionCase{ "folder_without_write_permission", readOnly, everyone,
                                "Permission denied" },
                PermissionCase{ "new_file_in_folder_without_write_permission",
                                readOnly,
                                {},
                                "Permission denied" },
                // Qt refuses before the system is asked; the message still gives the
                // system's reason.
                PermissionCase{ "read_only_file", everyone, readOnly, "Permission denied" }),
        [](const testing::TestParamInfo<PermissionCase> &p) { return std::string(p.param.name); });

TEST_F(Unprivileged, LoadingAFileWithoutReadPermissionKeepsTheEncoding)
{
    const QString name = dir.filePath(u"secret.dpr"_s);
    ASSERT_TRUE(writeBytes(name, "\xEF\xBB\xBFprogram Secret;"));
    ASSERT_TRUE(setMode(name, QFileDevice::WriteOwner));

    const QByteArray report = inChild([&]() -> QByteArray {
        if (const QByteArray failed = becomeUnprivileged(); !failed.isEmpty())
            return failed;
        TextEncoding encoding = TextEncoding::Utf16BE;
        const QString message = errorOf([&] { loadProjectFile(name, encoding); });
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream << message << int(encoding);
        return out;
    });
    if (report.startsWith(skipped))
        GTEST_SKIP() << report.mid(1).constData();
    QString message;
    int encoding = -1;
    QDataStream stream(report);
    stream >> message >> encoding;
    EXPECT_EQ(message, u"Cannot open file \"%1\". Permission denied"_s.arg(nativeFullPath(name)));
    EXPECT_EQ(TextEncoding(encoding), TextEncoding::Utf16BE);
}

// ---- A save killed halfway ----------------------------------------------------------------------

// A process saving a large file over and over is killed at random moments: every time the file
// holds exactly one of the two versions, never a mix or a part.
TEST(KilledSave, LeavesTheWholeOldOrTheWholeNewFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(u"Project.dpr"_s);
    // Of different lengths and contents, so that any mix or cut shows.
    const QByteArray first(6 * 1024 * 1024, 'a');
    const QByteArray second = QByteArray(5 * 1024 * 1024, 'b') + "end.";
    ASSERT_TRUE(writeBytes(name, first));

    int insideASave = 0;
    constexpr int kills = 12;
    for (int round = 0; round < kills; ++round) {
        // The saver reports each save's start ('s') and end ('e'), so that the kill's moment
        // is known afterwards.
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t saver = fork();
        if (saver == 0) {
            close(progress[0]);
            for (int i = 0;; ++i) {
                if (write(progress[1], "s", 1) != 1)
                    _exit(2);
                try {
                    writeProjectFile(name, i % 2 ? first : second);
                } catch (...) {
                    _exit(3);
                }
                if (write(progress[1], "e", 1) != 1)
                    _exit(2);
            }
        }
        ASSERT_GT(saver, 0);
        close(progress[1]);
        usleep(useconds_t(QRandomGenerator::global()->bounded(5'000, 60'000)));
        kill(saver, SIGKILL);
        int status = 0;
        waitpid(saver, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << status;
        char last = 0;
        for (char c; read(progress[0], &c, 1) == 1;)
            last = c;
        close(progress[0]);
        insideASave += last == 's' ? 1 : 0;

        const QByteArray bytes = fileBytes(name);
        EXPECT_TRUE(bytes == first || bytes == second)
                << "round " << round << ": " << bytes.size() << " bytes of a mix";
        // Where the system has no unnamed temporary files, a kill leaves the named one behind:
        // the one trace it may leave.
        for (const QString &entry : entries(dir.path())) {
            if (entry == u"Project.dpr"_s)
                continue;
            EXPECT_TRUE(entry.startsWith(u"Project.dpr."_s)) << entry.toStdString();
            QFile::remove(dir.filePath(entry));
        }
    }
    EXPECT_GT(insideASave, 0) << "no kill landed inside a save: the test proved nothing";
}

#endif // Q_OS_UNIX

// ---- A full disk --------------------------------------------------------------------------------

#ifdef Q_OS_LINUX

namespace {

struct DiskReport
{
    QString message;
    QByteArray old;
    QStringList entries;
};

} // namespace

struct DiskFullCase
{
    const char *name;
    const char *mountOptions;
    qsizetype filler; // bytes written beside the project file before the save
    qsizetype saved; // bytes the save tries to write
    const char *message; // %1: the full path
};

class SaveOnFullDisk : public testing::TestWithParam<DiskFullCase>
{ };

TEST_P(SaveOnFullDisk, SaysWhyAndLeavesTheOldFile)
{
    const DiskFullCase c = GetParam();
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(u"disk"_s);
    ASSERT_TRUE(QDir().mkdir(mountPoint));
    const QString name = mountPoint + u"/Project.dpr"_s;
    const QByteArray old = "program Old;\r\n";

    const QByteArray report = inChild([&]() -> QByteArray {
        // A mount namespace of its own, so that the tmpfs is gone with the child.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)
            || mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, c.mountOptions)
                    != 0)
            return skip("cannot mount a small tmpfs here (needs root and mount namespaces)");
        if (!writeBytes(name, old))
            return QByteArray("cannot write the old file");
        if (c.filler > 0 && !writeBytes(mountPoint + u"/filler"_s, QByteArray(c.filler, 'f')))
            return QByteArray("cannot write the filler");
        DiskReport r;
        r.message = errorOf([&] { writeProjectFile(name, QByteArray(c.saved, 'n')); });
        r.old = fileBytes(name);
        r.entries = entries(mountPoint);
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        stream << r.message << r.old << r.entries;
        return out;
    });
    if (report.startsWith(skipped))
        GTEST_SKIP() << report.mid(1).constData();
    DiskReport r;
    QDataStream stream(report);
    stream >> r.message >> r.old >> r.entries;
    EXPECT_EQ(r.message, QString::fromUtf8(c.message).replace(u"%1"_s, nativeFullPath(name)));
    EXPECT_EQ(r.old, old);
    QStringList expected{ u"Project.dpr"_s };
    if (c.filler > 0)
        expected.prepend(u"filler"_s);
    EXPECT_EQ(r.entries, expected) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
        Cases, SaveOnFullDisk,
        testing::Values(
                // The new bytes do not fit: the write itself fails.
                DiskFullCase{ "no_room_for_the_new_bytes", "size=64k", 0, 256 * 1024,
                              "Stream write error" },
                // A small save fits the write buffer and fails only when committed.
                DiskFullCase{ "full_before_the_save", "size=64k", 60 * 1024, 100,
                              "Stream write error" },
                // Not even the temporary copy can be created.
                DiskFullCase{ "no_file_can_be_created", "size=64k,nr_inodes=2", 0, 100,
                              "Cannot create file \"%1\". No space left on device" }),
        [](const testing::TestParamInfo<DiskFullCase> &p) { return std::string(p.param.name); });

#endif // Q_OS_LINUX

// ---- kelvane-sort on a mix of files -------------------------------------------------------------

// With -i, every good file is rewritten, every bad one is reported by name and left as it was,
// and nothing else appears in the folder.
TEST(CliMixedFiles, RewritesTheGoodReportsTheBadAndTouchesNothingElse)
{
    QTemporaryDir dir;
    const auto fixture = [](const char *name) {
        return fileBytes(QStringLiteral(KELVANE_TEST_DATA "/cli/") + QString::fromLatin1(name));
    };
    const auto place = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    };
    const QString good1 = place("good1.dpr", fixture("unsorted-utf8.dpr"));
    const QByteArray badBytes = "\xEF\xBB\xBFprogram Bad;\r\nuses\r\n  A in 'A.pas' {\xD0},\r\n";
    const QString bad = place("bad.dpr", badBytes);
    const QString missing = dir.filePath(u"missing.dpr"_s);
    const QString noUnits = place("noblock.dpr", fixture("noblock.dpr"));
    const QString good2 = place("good2.dpr", fixture("unsorted-utf16be.dpr"));

    QBuffer in, out, err;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const ExitCode code =
            run({ u"kelvane-sort"_s, u"-i"_s, good1, bad, missing, noUnits, good2 }, out, err, &in);

    EXPECT_EQ(code, ExitCode::Error);
    EXPECT_EQ(fileBytes(good1), fixture("sorted-utf8.dpr"));
    EXPECT_EQ(fileBytes(good2), fixture("sorted-utf16be.dpr"));
    EXPECT_EQ(fileBytes(bad), badBytes);
    EXPECT_EQ(fileBytes(noUnits), fixture("noblock.dpr"));
    EXPECT_EQ(entries(dir.path()),
              (QStringList{ u"bad.dpr"_s, u"good1.dpr"_s, u"good2.dpr"_s, u"noblock.dpr"_s }));
    EXPECT_EQ(out.data(), QByteArray());

    const QString errors = QString::fromUtf8(err.data());
    const QString prefix = u"kelvane-sort: error: "_s;
    EXPECT_TRUE(errors.contains(prefix + bad + u": "_s + noMapping + u'\n'))
            << errors.toStdString();
    EXPECT_TRUE(errors.contains(prefix + missing
                                + u": Cannot open file \"%1\". "_s.arg(nativeFullPath(missing))))
            << errors.toStdString();
    EXPECT_FALSE(errors.contains(prefix + noUnits)) << errors.toStdString();
    for (const QString &good : { good1, good2 })
        EXPECT_FALSE(errors.contains(good)) << errors.toStdString();
}
