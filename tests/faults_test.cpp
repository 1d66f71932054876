// Faults and bad input where the program meets the disk on every system: files that load to
// nothing or not at all, and kelvane-sort on a mix of good and bad files. Each case pins the
// whole outcome: the message, the bytes on disk, and that nothing else is left behind. What
// needs Linux's users, modes and mount namespaces is in faults_linux_test.cpp.

#include "cli/cli.h"
#include "common/error.h"
#include "platform/platform.h"
#include "projectfile/projectfile.h"
#include "tests/namedcase.h"
#include "tests/platformtexts.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string noMapping =
        "No mapping for the Unicode character exists in the target multi-byte code page";
const std::string beyondCapacity = "Text exceeds memo capacity";

using Names = std::vector<std::string>;

} // namespace

// ---- Loading ------------------------------------------------------------------------------------

struct LoadCase : NamedCase
{
    std::string bytes;
    std::u16string result; // the text, when it loads
    bool fails; // then the message is noMapping
    TextEncoding encoding; // found, when the text loads
};

class LoadEdgeFile : public testing::TestWithParam<LoadCase>
{ };

// A file that reads but holds no text loads with its encoding, and comes back from a save byte
// for byte; half a character is refused.
TEST_P(LoadEdgeFile, GivesItsResultWithItsEncoding)
{
    const LoadCase c = GetParam();
    TemporaryDir dir;
    const std::string name = dir.filePath("edge.dpr");
    ASSERT_TRUE(writeBytes(name, c.bytes));
    LoadedText loaded;
    const std::string message = errorOf([&] { loaded = loadProjectFile(name); });
    if (c.fails) {
        EXPECT_EQ(message, noMapping);
        return;
    }
    ASSERT_EQ(message, "(no error)");
    EXPECT_EQ(loaded.encoding, c.encoding);
    EXPECT_EQ(loaded.text, c.result);
    const std::string saved = dir.filePath("saved.dpr");
    saveProjectFile(saved, ProjectText(loaded.text), linebreaks::Style::CrLf, loaded.encoding);
    EXPECT_EQ(fileBytes(saved), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
        Files, LoadEdgeFile,
        testing::Values(
                LoadCase{ "empty", "", u"", false, TextEncoding::Ansi },
                LoadCase{ "utf8_mark_only", "\xEF\xBB\xBF", u"", false, TextEncoding::Utf8 },
                LoadCase{ "utf16le_mark_only", "\xFF\xFE", u"", false, TextEncoding::Utf16LE },
                LoadCase{ "utf16be_mark_only", "\xFE\xFF", u"", false, TextEncoding::Utf16BE },
                LoadCase{ "utf16le_odd",
                          std::string("\xFF\xFE"
                                      "a\0b",
                                      5),
                          u"", true, TextEncoding::Utf16LE },
                LoadCase{ "utf16be_mark_and_one_byte", std::string("\xFE\xFF\0", 3), u"", true,
                          TextEncoding::Utf16BE }),
        CaseName());

// The text is refused for its size; a file far beyond the capacity is refused the same
// way without being read whole into memory.
TEST(LoadHugeFile, IsRefusedForItsSize)
{
    TemporaryDir dir;
    constexpr std::ptrdiff_t capacity = 1000;
    const struct
    {
        const char *name;
        std::uintmax_t size;
    } files[] = {
        { "one-character-too-many.dpr", 2 + 2 * (capacity + 1) },
        { "a-tebibyte.dpr", std::uintmax_t(1) << 40 }, // sparse: it takes no room on the disk
    };
    for (const auto &f : files) {
        const std::string name = dir.filePath(f.name);
        ASSERT_TRUE(writeBytes(name, "\xFF\xFE"));
        std::error_code error;
        fs::resize_file(toPath(name), f.size, error);
        if (error)
            GTEST_SKIP() << "this file system holds no sparse file of " << f.size << " bytes";
        EXPECT_EQ(errorOf([&] { loadProjectFile(name, {}, capacity); }), beyondCapacity) << f.name;
    }
}

// ---- Saving and loading as a user whom the permissions bind -------------------------------------

// ---- kelvane-sort on a mix of files -------------------------------------------------------------

// With -i, every good file is rewritten, every bad one is reported by name and left as it was,
// and nothing else appears in the folder.
TEST(CliMixedFiles, RewritesTheGoodReportsTheBadAndTouchesNothingElse)
{
    TemporaryDir dir;
    const auto fixture = [](const char *name) { return fileBytes(dataPath("cli/") + name); };
    const auto place = [&](const char *name, const std::string &bytes) {
        const std::string path = dir.filePath(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    };
    const std::string good1 = place("good1.dpr", fixture("unsorted-utf8.dpr"));
    const std::string badBytes = "\xEF\xBB\xBFprogram Bad;\r\nuses\r\n  A in 'A.pas' {\xD0},\r\n";
    const std::string bad = place("bad.dpr", badBytes);
    const std::string missing = dir.filePath("missing.dpr");
    const std::string noUnits = place("noblock.dpr", fixture("noblock.dpr"));
    const std::string good2 = place("good2.dpr", fixture("unsorted-utf16be.dpr"));

    std::istringstream in;
    std::ostringstream out, err;
    const ExitCode code =
            run({ "kelvane-sort", "-i", good1, bad, missing, noUnits, good2 }, out, err, in);

    EXPECT_EQ(code, ExitCode::Error);
    EXPECT_EQ(fileBytes(good1), fixture("sorted-utf8.dpr"));
    EXPECT_EQ(fileBytes(good2), fixture("sorted-utf16be.dpr"));
    EXPECT_EQ(fileBytes(bad), badBytes);
    EXPECT_EQ(fileBytes(noUnits), fixture("noblock.dpr"));
    EXPECT_EQ(entries(dir.path()), (Names{ "bad.dpr", "good1.dpr", "good2.dpr", "noblock.dpr" }));
    EXPECT_EQ(out.str(), "");

    const std::string errors = err.str();
    const auto has = [&](const std::string &part) {
        return errors.find(part) != std::string::npos;
    };
    const std::string prefix = "kelvane-sort: error: ";
    EXPECT_TRUE(has(prefix + bad + ": line 3: " + noMapping + '\n')) << errors;
    EXPECT_TRUE(has(prefix + missing + ": Cannot open file \"" + nativeFullPath(missing) + "\". "))
            << errors;
    EXPECT_FALSE(has(prefix + noUnits)) << errors;
    for (const std::string &good : { good1, good2 }) {
        EXPECT_TRUE(has("kelvane-sort: " + good + ": rewritten\n")) << errors;
        EXPECT_FALSE(has(prefix + good)) << errors;
    }
}
