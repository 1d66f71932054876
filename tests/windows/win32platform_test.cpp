// The Windows platform layer on a real Win32 (or Wine): version resources, the ANSI code page,
// and reading files with their sharing.
//   win32platform_test CODE_PAGE   (the ANSI code page the system is expected to have)

#include "check.h"
#include "win32platform.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Built by appending because the first byte is zero, which would end a string made from a C
// literal. Position b holds byte b, so the string is 256 long.
const std::string everyByte = [] {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}();

// Each char is widened by itself with no code page involved, so the result is right only for
// ASCII. That is enough for the digits and dots of a version.
std::wstring widened(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

std::wstring ownPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        // On truncation GetModuleFileNameW returns the full buffer size, so only a smaller result
        // means the whole path fitted. Otherwise the buffer doubles, 260 to 520 and so on, and the
        // call is repeated.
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
    // The + 1 keeps the separator. With no separator, npos + 1 wraps to 0, the folder part is
    // empty and the bare name is returned.
    return self.substr(0, self.find_last_of(L"\\/") + 1) + std::wstring(name);
}

// A fresh folder under the user's temporary folder, removed with what it holds.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        wchar_t base[MAX_PATH + 1];
        // The path from GetTempPathW ends in a backslash, so the folder name can be appended
        // directly.
        GetTempPathW(MAX_PATH + 1, base);
        // Process ids come back soon, under Wine at once: count on until a name is free.
        for (unsigned n = 0;; ++n) {
            m_path = std::wstring(base) + L"kelvane-test-" + std::to_wstring(GetCurrentProcessId())
                    + L"-" + std::to_wstring(n);
            if (CreateDirectoryW(m_path.c_str(), nullptr))
                break;
            // Only a name already taken is worth another try; any other error would repeat for
            // each n. The limit ends the loop after the names 0 to 1000.
            if (GetLastError() != ERROR_ALREADY_EXISTS || n == 1000) {
                std::printf("cannot create a temporary folder\n");
                std::exit(2);
            }
        }
    }
    ~TemporaryFolder()
    {
        // RemoveDirectoryW removes only an empty folder, so the files go first. Handles on them
        // must be closed by then, because openFor does not share deletion and an open one would
        // leave file and folder behind.
        for (const std::wstring &file : m_files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(m_path.c_str());
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // files under the other.
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;

    const std::wstring &path() const { return m_path; }

    // Creates `name` in the folder holding `bytes`; returns its full path.
    std::wstring write(std::wstring_view name, std::string_view bytes)
    {
        const std::wstring file = m_path + L"\\" + std::wstring(name);
        // CREATE_ALWAYS empties an existing file of that name, so a second write replaces the
        // first.
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        // Comparing the count catches a short write. Empty bytes pass as well: WriteFile succeeds
        // and 0 equals 0.
        const bool ok = handle != INVALID_HANDLE_VALUE
                && WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr)
                && written == bytes.size();
        // The file was opened with no sharing, so it has to be closed before the path is returned,
        // or the tests could not open it at all.
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        check::that(ok, "writing a fixture file");
        // Recorded even when the write failed, so that a partly written file is still deleted with
        // the folder.
        m_files.push_back(file);
        return file;
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_files;
};

// Returns INVALID_HANDLE_VALUE on failure, with the cause left in GetLastError; otherwise the
// caller closes the handle. OPEN_EXISTING means a missing file is never created here.
HANDLE openFor(const std::wstring &path, DWORD access)
{
    // Others ask for the most lenient sharing, so only the layer's own sharing can refuse them.
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ---- Version resources ------------------------------------------------------------------------

void testVersionText()
{
    check::begin("version text");
    const struct
    {
        std::wstring module;
        std::wstring expected;
    } cases[] = {
        { ownPath(), widened(KELVANE_VERSION) },
        { besideSelf(L"noversion.exe"), L"0.0.0.0" },
        { besideSelf(L"otherlanguage.exe"), L"0.0.0.0" },
        { besideSelf(L"missing.exe"), L"0.0.0.0" },
    };
    for (const auto &c : cases)
        check::equal(win32::fileVersionText(c.module), c.expected, check::shown(c.module));
}

// The resource generated for the program agrees with itself: the fixed part and the strings
// carry the same versions, and the manifest asks for the themed controls as an ordinary user.
void testOwnResource()
{
    check::begin("own resource");
    const std::wstring self = ownPath();
    DWORD ignored = 0;
    // The size is 0 when there is no version information, which leaves the vector empty and fails
    // the check below before anything is read from it.
    std::vector<unsigned char> info(GetFileVersionInfoSizeW(self.c_str(), &ignored));
    if (!check::that(
                !info.empty()
                        && GetFileVersionInfoW(self.c_str(), 0, DWORD(info.size()), info.data()),
                "the program has version information"))
        return;
    // VerQueryValueW sets this to point into info, so it needs no freeing and is valid only while
    // info lives unchanged.
    void *value = nullptr;
    UINT length = 0;
    // The root block holds the fixed part. Its length is tested before the cast below relies on a
    // full VS_FIXEDFILEINFO.
    if (check::that(VerQueryValueW(info.data(), L"\\", &value, &length)
                            && length >= sizeof(VS_FIXEDFILEINFO),
                    "fixed version part")) {
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        const DWORD file[] = { KELVANE_VERSION_PARTS };
        check::that(fixed->dwFileVersionMS == (file[0] << 16 | file[1])
                            && fixed->dwFileVersionLS == (file[2] << 16 | file[3]),
                    "fixed file version is the project's");
        // Only major and minor belong to the product version, so the low DWORD, which holds the
        // last two numbers, has to be zero.
        check::that(fixed->dwProductVersionMS
                                    == (DWORD(KELVANE_PRODUCT_VERSION_MAJOR) << 16
                                        | KELVANE_PRODUCT_VERSION_MINOR)
                            && fixed->dwProductVersionLS == 0,
                    "fixed product version is the release line's");
    }
    // The string table is looked up by its exact language and code page name, so strings stored
    // under any other block are not found and the check fails.
    if (check::that(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904E4\\ProductVersion",
                                   &value, &length),
                    "ProductVersion string")) {
        check::equal(std::wstring(static_cast<const wchar_t *>(value)),
                     std::to_wstring(KELVANE_PRODUCT_VERSION_MAJOR) + L"."
                             + std::to_wstring(KELVANE_PRODUCT_VERSION_MINOR),
                     "ProductVersion string");
    }

    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    if (!check::that(loaded != nullptr, "the program carries a manifest"))
        return;
    // Resource data is not zero-terminated, so the view takes its length from SizeofResource. The
    // searches below match literal text, including attribute order and spacing.
    const std::string_view manifest(static_cast<const char *>(LockResource(loaded)),
                                    SizeofResource(nullptr, found));
    check::that(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"")
                        != manifest.npos,
                "the manifest asks for common controls 6");
    check::that(manifest.find("level=\"asInvoker\"") != manifest.npos,
                "the manifest runs as the invoking user");
}

// ---- The ANSI code page -----------------------------------------------------------------------

void testCodePage(unsigned expectedPage)
{
    check::begin("code page");
    // The expected results below are chosen by page, so with the wrong page they would only add
    // misleading failures. One failure is reported and the rest is skipped.
    if (!check::that(win32::ansiCodePage() == expectedPage,
                     "GetACP is " + std::to_string(win32::ansiCodePage()) + ", expected "
                             + std::to_string(expectedPage)))
        return;

    // Each page's own letters, its punctuation above 0x7F, the question mark that stands in
    // for unknown characters elsewhere, and a line break.
    const struct
    {
        unsigned page;
        std::wstring_view text;
        // The first literal is split after \xDF because a hex escape takes in every hex digit that
        // follows, and the next letter, e, is one.
        std::string_view bytes;
    } roundTrips[] = {
        { 1252, L"Grüße, Café – “€ 5½”?\r\nend.",
          "Gr\xFC\xDF"
          "e, Caf\xE9 \x96 \x93\x80 5\xBD\x94?\r\nend." },
        { 1251, L"Привет, Ёжик — «№ 5»?\r\nend.",
          "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6\xE8\xEA \x97 \xAB\xB9 5\xBB?\r\nend." },
    };
    for (const auto &c : roundTrips) {
        if (c.page != expectedPage)
            continue;
        std::string bytes;
        std::size_t unencodable = 0;
        check::that(win32::encodeAnsi(c.text, bytes, unencodable), "encoding the page's text");
        check::equal(bytes, std::string(c.bytes), "encoded bytes");
        std::wstring text;
        check::that(win32::decodeAnsi(c.bytes, text), "decoding the page's bytes");
        check::equal(text, std::wstring(c.text), "decoded text");
    }

    // Every byte value, so that a file nobody edited is saved back byte for byte.
    std::wstring decoded;
    std::string encoded;
    std::size_t unencodable = 0;
    // UTF-8 is left out because the 256 bytes in order are not valid UTF-8: 0x80 follows 0x7F with
    // no lead byte before it.
    if (expectedPage != CP_UTF8
        && check::that(win32::decodeAnsi(everyByte, decoded), "decoding every byte value")) {
        check::that(win32::encodeAnsi(decoded, encoded, unencodable), "encoding them back");
        check::equal(encoded, everyByte, "every byte value round trip");
    }

    // Characters the page lacks, several of which it would otherwise replace by a look-alike.
    const struct
    {
        unsigned page; // 0: every page
        std::wstring_view text;
        // Zero-based position in wchar_t units of the first character that cannot be encoded. In
        // the first case "Line one" takes 0 to 7, the line break 8 and 9, and A 10, so the answer
        // is 11.
        std::size_t index;
    } unencodables[] = {
        { 1252, L"Line one\r\nAĀ", 11 }, // U+0100, best fit 'A'
        { 1252, L"∞", 0 }, // U+221E, best fit '8'
        { 1252, L"Hello Жук", 6 },
        { 1251, L"Привет\r\nĀ", 8 },
        { 1251, L"café", 3 },
        { 0, L"ab\U0001F600", 2 }, // a surrogate pair, named by its first half
        { 0,
          L"a\xD800"
          L"b",
          1 }, // a lone surrogate
    };
    for (const auto &c : unencodables) {
        if (c.page != 0 && c.page != expectedPage)
            continue;
        // Both start with values no case expects, so the checks show that a refusal sets the index
        // and leaves the output bytes alone.
        std::string bytes = "untouched";
        std::size_t index = 12345;
        check::that(!win32::encodeAnsi(c.text, bytes, index), "refused: " + check::shown(c.text));
        check::that(index == c.index,
                    "index " + std::to_string(index) + " for " + check::shown(c.text));
        check::equal(bytes, std::string("untouched"), "nothing produced");
    }

    // Starting from old text proves that empty input clears the output rather than leaving it as
    // it was.
    std::wstring text = L"old";
    check::that(win32::decodeAnsi("", text) && text.empty(), "no bytes decode to no text");
    std::string bytes = "old";
    check::that(win32::encodeAnsi(L"", bytes, unencodable) && bytes.empty(),
                "no text encodes to no bytes");
}

// ---- Reading files ----------------------------------------------------------------------------

void testReading(TemporaryFolder &folder)
{
    check::begin("reading");
    const struct
    {
        std::wstring_view name;
        std::string bytes;
        // A longer file is cut to this many bytes and the read still succeeds: ten bytes with a
        // limit of 4 give "0123". A file of exactly the limit comes back whole.
        std::size_t maxBytes;
        std::string expected;
    } cases[] = {
        { L"empty.dpr", "", 100, "" },
        // A name outside every ANSI code page's reach.
        { L"Проект €.dpr", everyByte, 1000, everyByte },
        { L"exact.dpr", "0123456789", 10, "0123456789" },
        { L"long.dpr", "0123456789", 4, "0123" },
    };
    for (const auto &c : cases) {
        const std::wstring path = folder.write(c.name, c.bytes);
        std::string bytes = "old";
        std::wstring reason;
        check::that(win32::readWholeFile(path, bytes, reason, c.maxBytes),
                    "reading " + check::shown(c.name));
        check::equal(bytes, c.expected, "bytes of " + check::shown(c.name));
    }
}

void testSharing(TemporaryFolder &folder)
{
    check::begin("sharing");
    const std::wstring path = folder.write(L"shared.dpr", "program Shared;");
    // Held open through the next three attempts, which each test what this handle's sharing lets
    // in.
    const HANDLE ours = win32::openSharedRead(path);
    if (!check::that(ours != INVALID_HANDLE_VALUE, "the layer opens the file"))
        return;
    const HANDLE reader = openFor(path, GENERIC_READ);
    check::that(reader != INVALID_HANDLE_VALUE, "another reader gets in while it is open");
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
    const HANDLE writer = openFor(path, GENERIC_WRITE);
    // The error code is read straight after the failed open, before another system call can
    // replace it. It separates a sharing refusal from any other failure.
    check::that(writer == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION,
                "a writer is kept out while it is open");
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    std::string bytes;
    std::wstring reason;
    check::that(win32::readWholeFile(path, bytes, reason, 100) && bytes == "program Shared;",
                "a second read by the layer shares with the first");
    // Has to be closed before the last part, or this handle would keep the writer out and hide
    // whether readWholeFile closed its own.
    CloseHandle(ours);

    // The reader lets go of the file: a writer gets in once it is done.
    check::that(win32::readWholeFile(path, bytes, reason, 100), "reading it again");
    const HANDLE after = openFor(path, GENERIC_WRITE);
    check::that(after != INVALID_HANDLE_VALUE, "a writer gets in after the read");
    if (after != INVALID_HANDLE_VALUE)
        CloseHandle(after);
}

void testReadFailures(TemporaryFolder &folder)
{
    check::begin("read failures");
    const std::wstring busy = folder.write(L"busy.dpr", "program Busy;");
    // Stays open until the loop is done. It shares reading and writing itself, so the refusal for
    // this file comes from the layer not accepting a writer beside it.
    const HANDLE writer = openFor(busy, GENERIC_WRITE);
    check::that(writer != INVALID_HANDLE_VALUE, "opening a file for writing");
    const struct
    {
        std::wstring path;
        // The code whose errorText must equal the reported reason. A missing file in an existing
        // folder and a missing folder on the way give different codes.
        DWORD error;
    } cases[] = {
        { folder.path() + L"\\missing.dpr", ERROR_FILE_NOT_FOUND },
        { folder.path() + L"\\missing\\Project.dpr", ERROR_PATH_NOT_FOUND },
        { L"", ERROR_PATH_NOT_FOUND }, // what the core reports for an empty name
        { folder.path(), ERROR_ACCESS_DENIED }, // a folder
        { busy, ERROR_SHARING_VIOLATION }, // someone is writing it
    };
    for (const auto &c : cases) {
        std::string bytes = "untouched";
        std::wstring reason;
        const std::string name = "\"" + check::shown(c.path) + "\"";
        check::that(!win32::readWholeFile(c.path, bytes, reason, 100), "refused: " + name);
        check::equal(bytes, std::string("untouched"), "nothing read from " + name);
        check::equal(reason, win32::errorText(c.error), "the system's reason for " + name);
        // Emptiness is tested first because back() needs at least one character. rfind with
        // position 0 looks only at the start, so it is a prefix test.
        check::that(!reason.empty() && reason.back() != L'.' && reason.back() != L'\n'
                            && reason.rfind(L"System error", 0) != 0,
                    "the system's own words, ready to end our sentence: " + check::shown(reason));
    }
    // Closed before the folder's destructor runs, since the file could not be deleted while this
    // handle is open.
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}

} // namespace

// Exits with 0 when every check passed, 1 when some failed, and 2 when the tests could not run for
// lack of an argument or a temporary folder.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::printf("usage: win32platform_test CODE_PAGE\n");
        return 2;
    }
    // Text that is not a number gives 0, which is then compared with the system's page like any
    // other value.
    const unsigned expectedPage = unsigned(std::strtoul(argv[1], nullptr, 10));

    testVersionText();
    testOwnResource();
    testCodePage(expectedPage);
    {
        // The three tests share one folder and use different file names in it. The enclosing block
        // removes it before the summary is printed.
        TemporaryFolder folder;
        testReading(folder);
        testSharing(folder);
        testReadFailures(folder);
    }

    std::printf("win32platform_test (code page %u): %d checks passed, %d failed\n", expectedPage,
                check::passes, check::failures);
    return check::failures == 0 ? 0 : 1;
}
