// The Windows branch of the platform seam on a real Win32 (or Wine): the version resource the
// program carries, the system's ANSI code page, reading files while others may read them, and
// saving through the handle of the file's folder. KELVANE_EXPECTED_ACP names the code page the
// system is expected to have (scripts/test-windows runs this program once per page).

#include "platform/platform.h"
#include "platform/platform_win32.h"
#include "platform/utf.h"
#include "tests/platformtexts.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::wstring wide(std::string_view utf8)
{
    const std::u16string text = utf::fromUtf8(utf8);
    return std::wstring(text.begin(), text.end());
}

std::wstring ownPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// `name` in the folder of this program, where the build puts the other test modules.
std::wstring besideSelf(std::wstring_view name)
{
    const std::wstring self = ownPath();
    return self.substr(0, self.find_last_of(L"\\/") + 1) + std::wstring(name);
}

std::string everyByte()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

// A handle another program might hold, asking for the most lenient sharing, so that only the
// seam's own sharing can refuse it.
struct Other
{
    Other(const std::string &name, DWORD access, DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE)
        : handle(CreateFileW(wide(name).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    { }
    ~Other()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    Other(const Other &) = delete;
    Other &operator=(const Other &) = delete;

    HANDLE handle;
};

// Wine's own name for itself, which Windows lacks.
bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Makes the file `relative` below `root`, its folders too.
void putFile(const std::string &root, const std::string &relative, std::string_view bytes)
{
    const std::filesystem::path path = toPath(root + "/" + relative);
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(writeBytes(pathString(path), bytes)) << pathString(path);
}

// The DACL of the file `name` in the system's words, "D:P(A;;FA;;;WD)".
std::wstring daclText(const std::string &name)
{
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetNamedSecurityInfoW(wide(name).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &security)
        != ERROR_SUCCESS)
        return L"(unreadable)";
    wchar_t *text = nullptr;
    std::wstring result = L"(unconvertible)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
                security, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(security);
    return result;
}

} // namespace

// ---- Upper case --------------------------------------------------------------------------------

// ASCII names are upper-cased from a table the system filled once; each character must map as
// the system maps it alone and inside a text of other characters, where the system is asked.
TEST(Win32UpperCase, AsciiMapsAsTheSystemMapsIt)
{
    const auto system = [](std::u16string_view text) {
        std::wstring upper(text.size(), L'\0');
        const std::wstring source(text.begin(), text.end());
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_UPPERCASE, source.data(), int(source.size()),
                      upper.data(), int(upper.size()), nullptr, nullptr, 0);
        return std::u16string(upper.begin(), upper.end());
    };
    std::u16string ascii;
    for (char16_t c = 1; c < 0x80; ++c)
        ascii += c;
    EXPECT_EQ(platform::upperCase(ascii), system(ascii));
    for (const char16_t c : ascii)
        EXPECT_EQ(platform::upperCase(std::u16string(1, c)), system(std::u16string(1, c)))
                << int(c);
    EXPECT_EQ(platform::upperCase(ascii + u"\u00e4"), system(ascii + u"\u00e4"));
    EXPECT_EQ(platform::upperCase(u""), u"");
}

// ---- The version resource ----------------------------------------------------------------------

// What a console's writer may write now: up to a UTF-8 sequence whose last bytes are still to
// come; bytes of another encoding never wait.
TEST(Win32Console, AnUnfinishedUtf8SequenceWaitsForItsRest)
{
    const struct
    {
        std::string bytes;
        std::size_t ready;
    } cases[] = {
        { "", 0 },
        { "abc", 3 },
        { "a\xD0\x96", 3 }, // Ж
        { "a\xD0", 1 },
        { "ab\xE2\x82", 2 }, // the first two bytes of €
        { "\xE2\x82\xAC", 3 },
        { "\xF0\x9F\x98", 0 },
        { "\xF0\x9F\x98\x80", 4 },
        { "\x96\x96\x96\x96\x96", 5 }, // 1251 text: no sequence begins here
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::win32::completeUtf8Length(c.bytes), c.ready)
                << testing::PrintToString(c.bytes);
}

TEST(Win32Version, IsTheUsEnglishFileVersionOrNone)
{
    EXPECT_EQ(platform::executableVersion(), utf::fromUtf8(platformtexts::version));
    for (const wchar_t *module : { L"noversion.exe", L"otherlanguage.exe", L"missing.exe" })
        EXPECT_EQ(platform::win32::fileVersionText(besideSelf(module)), u"0.0.0.0")
                << utf::toUtf8(std::u16string(module, module + wcslen(module)));
}

// The resource generated for the program agrees with itself: the fixed part and the strings
// carry the same versions, and the manifest asks for the themed controls as an ordinary user.
TEST(Win32Version, TheResourceAgreesWithItself)
{
    const std::wstring self = ownPath();
    DWORD ignored = 0;
    std::vector<unsigned char> info(GetFileVersionInfoSizeW(self.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, DWORD(info.size()), info.data()));
    void *value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
    const DWORD file[] = { KELVANE_VERSION_PARTS };
    EXPECT_EQ(fixed->dwFileVersionMS, file[0] << 16 | file[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, file[2] << 16 | file[3]);
    EXPECT_EQ(fixed->dwProductVersionMS,
              DWORD(KELVANE_PRODUCT_VERSION_MAJOR) << 16 | KELVANE_PRODUCT_VERSION_MINOR);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904E4\\ProductVersion", &value,
                               &length));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t *>(value)),
              std::to_wstring(KELVANE_PRODUCT_VERSION_MAJOR) + L"."
                      + std::to_wstring(KELVANE_PRODUCT_VERSION_MINOR));

    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    ASSERT_NE(loaded, nullptr) << "the program carries a manifest";
    const std::string_view manifest(static_cast<const char *>(LockResource(loaded)),
                                    SizeofResource(nullptr, found));
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              manifest.npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), manifest.npos);
}

// ---- The system's ANSI code page ---------------------------------------------------------------

class Win32CodePage : public testing::Test
{
protected:
    void SetUp() override
    {
        const char *expected = std::getenv("KELVANE_EXPECTED_ACP");
        if (expected == nullptr)
            GTEST_SKIP() << "KELVANE_EXPECTED_ACP names the page this system should have";
        page = unsigned(std::strtoul(expected, nullptr, 10));
        ASSERT_EQ(platform::systemAnsiCodePage(), page);
    }

    unsigned page = 0;
};

TEST_F(Win32CodePage, WritesThePagesOwnTextAndReadsItBack)
{
    const struct
    {
        unsigned page;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        { 1252, u"Grüße, Café – “€ 5½”?\r\nend.",
          "Gr\xFC\xDF"
          "e, Caf\xE9 \x96 \x93\x80 5\xBD\x94?\r\nend." },
        { 1251, u"Привет, Ёжик — «№ 5»?\r\nend.",
          "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6\xE8\xEA \x97 \xAB\xB9 5\xBB?\r\nend." },
        { 932, u"日本語、ｶﾅ ～ \\?\r\nend.",
          "\x93\xFA\x96\x7B\x8C\xEA\x81\x41\xB6\xC5 \x81\x60 \\?\r\nend." },
    };
    for (const auto &c : cases) {
        if (c.page != page)
            continue;
        std::size_t unencodable = 0;
        EXPECT_EQ(platform::encodeCodePage(page, c.text, unencodable), c.bytes);
        EXPECT_EQ(platform::decodeCodePage(page, c.bytes), c.text);
    }
    if (page == 932)
        return; // every byte is no text in a double-byte page
    // Every byte value, the ones the page leaves undefined too, so that a file nobody edited is
    // saved back byte for byte.
    const std::optional<std::u16string> all = platform::decodeCodePage(page, everyByte());
    ASSERT_TRUE(all);
    std::size_t unencodable = 0;
    EXPECT_EQ(platform::encodeCodePage(page, *all, unencodable), everyByte());
}

// Characters the page lacks, several of which it would otherwise replace by a look-alike.
TEST_F(Win32CodePage, RefusesWhatThePageLacksWithoutALookAlike)
{
    const struct
    {
        unsigned page; // 0: every page
        std::u16string text;
        std::size_t index;
    } cases[] = {
        { 1252, u"Line one\r\nAĀ", 11 }, // U+0100, best fit 'A'
        { 1252, u"∞", 0 }, // U+221E, best fit '8'
        { 1252, u"Hello Жук", 6 },
        { 1251, u"Привет\r\nĀ", 8 },
        { 1251, u"café", 3 },
        { 932, u"日本\u00E9", 2 },
        { 0, u"ab\U0001F600", 2 }, // a surrogate pair, named by its first half
        { 0, std::u16string{ u'a', char16_t(0xD800), u'b' }, 1 }, // a lone surrogate
    };
    for (const auto &c : cases) {
        if (c.page != 0 && c.page != page)
            continue;
        std::size_t unencodable = 12345;
        EXPECT_EQ(platform::encodeCodePage(page, c.text, unencodable), std::nullopt)
                << utf::toUtf8(c.text);
        EXPECT_EQ(unencodable, c.index) << utf::toUtf8(c.text);
    }
}

// ---- Files -------------------------------------------------------------------------------------

TEST(Win32Files, ReadNamesOutsideTheAnsiPageUpToTheCap)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("Проект € 日本.dpr");
    ASSERT_TRUE(writeBytes(name, "0123456789"));
    std::string reason;
    EXPECT_EQ(platform::readFile(name, 100, reason), "0123456789");
    EXPECT_EQ(platform::readFile(name, 4, reason), "0123");
}

// A project file is read while others may read it too, but not while someone writes it.
TEST(Win32Files, ReadingSharesWithReadersOnly)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("shared.dpr");
    ASSERT_TRUE(writeBytes(name, "program Shared;"));
    std::string reason;
    {
        const Other reader(name, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_NE(reader.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(platform::readFile(name, 100, reason), "program Shared;");
    }
    {
        const Other writer(name, GENERIC_WRITE);
        ASSERT_NE(writer.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(platform::readFile(name, 100, reason), std::nullopt);
        EXPECT_EQ(reason, platformtexts::systemReason(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(platform::readFile(name, 100, reason), "program Shared;") << "let go after reading";
}

TEST(Win32Files, ReadFailuresGiveTheSystemsReason)
{
    TemporaryDir dir;
    const struct
    {
        std::string name;
        DWORD error;
    } cases[] = {
        { dir.filePath("missing.dpr"), ERROR_FILE_NOT_FOUND },
        { dir.filePath("missing/Project.dpr"), ERROR_PATH_NOT_FOUND },
        { dir.path(), ERROR_ACCESS_DENIED }, // a folder
    };
    for (const auto &c : cases) {
        std::string reason;
        EXPECT_EQ(platform::readFile(c.name, 100, reason), std::nullopt) << c.name;
        EXPECT_EQ(reason, platformtexts::systemReason(c.error)) << c.name;
        EXPECT_FALSE(reason.empty() || reason.back() == '.' || reason.starts_with("System error"))
                << "the system's own words, ready to end our sentence: " << reason;
    }
}

// A file held open by someone who does not let it be replaced fails the save, with the old
// file whole and no temporary one left; a read-only file is refused.
TEST(Win32Files, SavingReplacesTheFileOrLeavesItWhole)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("Проект.dpr");
    ASSERT_TRUE(writeBytes(name, "old"));
    EXPECT_EQ(platform::writeFile(name, "new").status, platform::WriteResult::Status::Written);
    EXPECT_EQ(fileBytes(name), "new");

    {
        const Other holder(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(holder.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(platform::writeFile(name, "newer").status,
                  platform::WriteResult::Status::WriteFailed);
    }
    EXPECT_EQ(fileBytes(name), "new");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{ "Проект.dpr" });

    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
    const platform::WriteResult readOnly = platform::writeFile(name, "newest");
    EXPECT_EQ(readOnly.status, platform::WriteResult::Status::CannotCreate);
    EXPECT_EQ(readOnly.reason, platformtexts::systemReason(ERROR_ACCESS_DENIED));
    SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(fileBytes(name), "new");

    const std::string fresh = dir.filePath("new.dpr");
    EXPECT_EQ(platform::writeFile(fresh, "fresh").status, platform::WriteResult::Status::Written);
    EXPECT_EQ(fileBytes(fresh), "fresh");
}

// A file with a second name is written in place, so that both names see the new text; the
// temporary file of a replace is hidden and gone afterwards.
TEST(Win32Files, AFileWithTwoNamesIsWrittenInPlace)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("a.dpr");
    const std::string other = dir.filePath("b.dpr");
    ASSERT_TRUE(writeBytes(name, "old"));
    if (!CreateHardLinkW(wide(other).c_str(), wide(name).c_str(), nullptr))
        GTEST_SKIP() << "no hard links here";
    EXPECT_EQ(platform::writeFile(name, "new and longer").status,
              platform::WriteResult::Status::Written);
    EXPECT_EQ(fileBytes(name), "new and longer");
    EXPECT_EQ(fileBytes(other), "new and longer");
    EXPECT_EQ(platform::writeFile(name, "short").status, platform::WriteResult::Status::Written);
    EXPECT_EQ(fileBytes(other), "short");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{ "a.dpr", "b.dpr" }));
}

// A device is no file to load into the editor, nor to save over; a reading mode may take it.
TEST(Win32Files, ADeviceIsNoRegularFile)
{
    std::string reason;
    EXPECT_EQ(platform::readFile("NUL", 100, reason), std::nullopt);
    EXPECT_EQ(reason, platform::notARegularFile);
    EXPECT_EQ(platform::readFile("NUL", 100, reason, platform::FileKind::Any), "");
}

// A save gives the new file what the old one carried: its attributes (the archive mark joins
// them, as with every write), its creation time where the system keeps it (Wine does not), and
// its DACL; and it leaves no temporary file.
TEST(Win32Files, ASaveKeepsTheAttributesCreationTimeAndDacl)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("kept.dpr");
    ASSERT_TRUE(writeBytes(name, "old"));
    const FILETIME created{ 0x12345600, 0x01C0A000 }; // in 2001
    {
        const Other file(name, FILE_WRITE_ATTRIBUTES);
        ASSERT_TRUE(SetFileTime(file.handle, &created, nullptr, nullptr));
    }
    ASSERT_TRUE(
            SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const std::optional<platform::FileStamp> old = platform::fileStamp(name);
    ASSERT_TRUE(old);

    platform::WriteResult written = platform::writeFile(name, "new");
    EXPECT_EQ(written.status, platform::WriteResult::Status::Written) << written.reason;
    EXPECT_EQ(fileBytes(name), "new");
    EXPECT_NE(platform::fileStamp(name).value_or(*old).file, old->file) << "a new file";
    EXPECT_EQ(GetFileAttributesW(wide(name).c_str()),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{ "kept.dpr" });
    if (!underWine()) {
        FILETIME creation{};
        const Other file(name, FILE_READ_ATTRIBUTES);
        ASSERT_TRUE(GetFileTime(file.handle, &creation, nullptr, nullptr));
        EXPECT_EQ(creation.dwLowDateTime, created.dwLowDateTime);
        EXPECT_EQ(creation.dwHighDateTime, created.dwHighDateTime);
    }

    // A DACL of the file's own, which takes nothing from its folder.
    PSECURITY_DESCRIPTOR security = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1, &security, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted));
    const DWORD set =
            SetNamedSecurityInfoW(wide(name).data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr);
    LocalFree(security);
    ASSERT_EQ(set, DWORD(ERROR_SUCCESS));
    const std::wstring oldDacl = daclText(name);
    written = platform::writeFile(name, "newer");
    EXPECT_EQ(written.status, platform::WriteResult::Status::Written) << written.reason;
    EXPECT_EQ(fileBytes(name), "newer");
    EXPECT_EQ(daclText(name), oldDacl);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{ "kept.dpr" });
}

// A file with a stream beside its data (a download's zone mark) is replaced by a new file all
// the same, given the stream: written in place, a save killed halfway would leave it broken.
TEST(Win32Files, AFileWithANamedStreamKeepsIt)
{
    TemporaryDir dir;
    const std::string name = dir.filePath("marked.dpr");
    ASSERT_TRUE(writeBytes(name, "old"));
    if (!writeBytes(name + ":Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n")
        || entries(dir.path()).size() != 1)
        GTEST_SKIP() << "no named streams here";
    const std::optional<platform::FileStamp> old = platform::fileStamp(name);
    ASSERT_TRUE(old);
    EXPECT_EQ(platform::writeFile(name, "new").status, platform::WriteResult::Status::Written);
    EXPECT_EQ(fileBytes(name), "new");
    EXPECT_EQ(fileBytes(name + ":Zone.Identifier"), "[ZoneTransfer]\r\nZoneId=3\r\n");
    EXPECT_NE(platform::fileStamp(name).value_or(*old).file, old->file) << "a new file";
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{ "marked.dpr" });
}

// ---- Below a held folder ---------------------------------------------------------------------

// The held folder is moved away and another made at its path: a write below the held one goes to
// it, wherever it is now, and never to the folder its old path names now; a read takes the held
// one's file too. Wine goes on naming a handle by the path it was opened at, so that it cannot
// tell where the held folder is now: there the write is refused instead.
TEST(Win32Beneath, AWriteGoesToTheHeldFolderNotToWhatItsPathNamesNow)
{
    TemporaryDir dir;
    const std::string held = dir.filePath("held"), moved = dir.filePath("moved");
    putFile(held, "p.dpr", "old top");
    putFile(held, "sub/p.dpr", "old");
    const platform::Folder folder(held);
    ASSERT_TRUE(folder.isOpen()) << folder.reason();
    ASSERT_TRUE(MoveFileW(wide(held).c_str(), wide(moved).c_str()));
    putFile(held, "p.dpr", "decoy top");
    putFile(held, "sub/p.dpr", "decoy");

    for (const char *relative : { "sub/p.dpr", "sub/new.dpr", "p.dpr" }) {
        SCOPED_TRACE(relative);
        const std::string was = fileBytes(moved + "/" + relative);
        const platform::WriteResult written = platform::writeFile({ folder, relative }, "new");
        if (underWine()) {
            EXPECT_EQ(written.status, platform::WriteResult::Status::CannotCreate);
            EXPECT_EQ(written.reason, platform::leadsOutside(folder));
            EXPECT_EQ(fileBytes(moved + "/" + relative), was);
        } else {
            EXPECT_EQ(written.status, platform::WriteResult::Status::Written) << written.reason;
            EXPECT_EQ(fileBytes(moved + "/" + relative), "new");
        }
        const std::string now = fileBytes(moved + "/" + relative);
        std::string reason;
        EXPECT_EQ(platform::readFile({ folder, relative }, 100, reason),
                  now == "(unreadable)" ? std::nullopt : std::optional(now))
                << reason;
    }
    EXPECT_EQ(fileBytes(held + "/p.dpr"), "decoy top");
    EXPECT_EQ(fileBytes(held + "/sub/p.dpr"), "decoy");
    EXPECT_EQ(entries(held), (std::vector<std::string>{ "p.dpr", "sub" }));
    EXPECT_EQ(entries(held + "/sub"), std::vector<std::string>{ "p.dpr" });
    const std::vector<std::string> below = entries(moved + "/sub");
    EXPECT_TRUE(std::all_of(below.begin(), below.end(), [](const std::string &name) {
        return name.ends_with(".dpr");
    })) << "no temporary file left";
}

// A write below a held folder that fails leaves the file as it was and no temporary file beside
// it, and says why.
TEST(Win32Beneath, AFailedWriteLeavesTheFileAndNothingBesideIt)
{
    TemporaryDir dir;
    const std::string held = dir.filePath("held");
    putFile(held, "sub/p.dpr", "old");
    const std::string name = held + "/sub/p.dpr";
    const platform::Folder folder(held);
    ASSERT_TRUE(folder.isOpen()) << folder.reason();
    using Status = platform::WriteResult::Status;
    const auto expectRefused = [&](const std::string &relative, Status status, DWORD error) {
        const platform::WriteResult written = platform::writeFile({ folder, relative }, "new");
        EXPECT_EQ(written.status, status) << relative;
        EXPECT_EQ(written.reason, platformtexts::systemReason(error)) << relative;
        EXPECT_EQ(fileBytes(name), "old");
        EXPECT_EQ(entries(held + "/sub"), std::vector<std::string>{ "p.dpr" });
        EXPECT_EQ(entries(held), std::vector<std::string>{ "sub" });
    };
    {
        // Held by a program that does not let it be replaced: the rename fails.
        const Other holder(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(holder.handle, INVALID_HANDLE_VALUE);
        expectRefused("sub/p.dpr", Status::WriteFailed, ERROR_SHARING_VIOLATION);
    }
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
    expectRefused("sub/p.dpr", Status::CannotCreate, ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_NORMAL));
    expectRefused("sub", Status::CannotCreate, ERROR_ACCESS_DENIED); // a folder
    expectRefused("gone/p.dpr", Status::CannotCreate, ERROR_PATH_NOT_FOUND);
    expectRefused("sub/p.dpr/x.dpr", Status::CannotCreate, ERROR_PATH_NOT_FOUND);

    EXPECT_EQ(platform::writeFile({ folder, "sub/p.dpr" }, "new").status, Status::Written);
    EXPECT_EQ(fileBytes(name), "new");
    EXPECT_EQ(entries(held + "/sub"), std::vector<std::string>{ "p.dpr" });
}
