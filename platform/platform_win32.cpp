// The platform seam on Windows, in Win32 and the C++ standard library only: the system's own
// conversions for the ANSI code pages and its user-locale upper case, files opened while
// others may read them, and the executable's version resource. Saves, and reads below a held
// folder, are in beneath_win32.cpp.

#include "platform/platform_win32.h"
#include "platform/handle_win32.h"
#include "platform/platform.h"

#include "platform/codepages.h"

#include "platform/utf.h"

#ifndef NOMINMAX
#define NOMINMAX // std::min and std::numeric_limits<>::max stay usable after <windows.h>
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <iostream>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

// The C runtime's split of the command line into UTF-16 arguments (msvcrt.dll exports it; the
// headers that come with the compiler leave it out). The name is the runtime's.
struct StartupInfo
{
    int newMode;
};
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __wgetmainargs(int *count, wchar_t ***arguments, wchar_t ***environment,
                              int expandWildcards, StartupInfo *startup);

namespace platform {

namespace {

// wchar_t is UTF-16 on Windows: the two string types share their code units.
std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

using win32::Handle;
using win32::narrow;
using win32::wideName;

constexpr unsigned utf8Page = CP_UTF8;

// WideCharToMultiByte that fails instead of substituting. Returns the byte count written to
// (or, with a null `out`, needed for) `text`; 0 when a character does not fit.
int toPage(unsigned page, std::u16string_view text, char *out, int outSize)
{
    // The UTF-8 page takes no substitution flags and reports lone surrogates as errors itself.
    const bool utf8 = page == utf8Page;
    BOOL usedDefault = FALSE;
    const std::wstring source = wide(text);
    const int length = WideCharToMultiByte(page, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                                           source.data(), int(source.size()), out, outSize, nullptr,
                                           utf8 ? nullptr : &usedDefault);
    return usedDefault ? 0 : length;
}

// The system's record of the file `name` stands for, after following links: its attributes and
// its identity. Opened for no access at all, which needs no right to its content and does not
// conflict with those who hold it open.
std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(const std::string &name)
{
    if (name.empty())
        return std::nullopt;
    Handle file{ CreateFileW(wideName(name).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr) };
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || !GetFileInformationByHandle(file.handle, &information))
        return std::nullopt;
    return information;
}

} // namespace

unsigned systemAnsiCodePage()
{
    return GetACP();
}

std::string localeName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    return length > 1 ? narrow(std::wstring_view(name, std::size_t(length - 1))) : "C";
}

bool hasCodePage(unsigned page)
{
    return findCodePage(page) != nullptr && IsValidCodePage(page);
}

std::optional<std::u16string> decodeCodePage(unsigned page, std::string_view bytes)
{
    if (!hasCodePage(page) || bytes.size() > std::size_t(INT_MAX))
        return std::nullopt;
    if (bytes.empty())
        return std::u16string(); // the system refuses to convert nothing
    const int byteCount = int(bytes.size());
    const int needed =
            MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), byteCount, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::wstring result(std::size_t(needed), L'\0');
    if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), byteCount, result.data(),
                            needed)
        != needed)
        return std::nullopt;
    return std::u16string(result.begin(), result.end());
}

std::optional<std::string> encodeCodePage(unsigned page, std::u16string_view text,
                                          std::size_t &unencodable)
{
    unencodable = text.size();
    if (!hasCodePage(page))
        return std::nullopt;
    if (text.empty())
        return std::string(); // the system refuses to convert nothing
    if (text.size() <= std::size_t(INT_MAX)) {
        const int needed = toPage(page, text, nullptr, 0);
        if (needed > 0) {
            std::string result(std::size_t(needed), '\0');
            if (toPage(page, text, result.data(), needed) == needed)
                return result;
        }
    }
    // Rare, so found the slow way: the first character that does not convert on its own.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf::characterLength(text, i);
        char out[8]; // a character takes at most 4 bytes, in the UTF-8 page
        if (toPage(page, text.substr(i, length), out, int(sizeof out)) == 0) {
            unencodable = i;
            break;
        }
        i += length;
    }
    return std::nullopt;
}

namespace {

// The user locale's upper case of `text`, asked of the system. LCMAP_UPPERCASE maps code unit
// for code unit, a surrogate pair as the character it encodes, and leaves a lone surrogate
// alone.
std::u16string systemUpperCase(std::u16string_view text)
{
    if (text.empty() || text.size() > std::size_t(INT_MAX))
        return std::u16string(text);
    const std::wstring source = wide(text);
    std::wstring upper(source.size(), L'\0');
    const int length =
            LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_UPPERCASE, source.data(),
                          int(source.size()), upper.data(), int(upper.size()), nullptr, nullptr, 0);
    if (length != int(source.size()))
        return std::u16string(text); // indices into the text must keep their meaning
    return std::u16string(upper.begin(), upper.end());
}

// The upper case of each ASCII character, asked of the system once: lint upper-cases
// thousands of names, nearly all of them ASCII, and each call of the system costs more than
// the name.
const std::array<char16_t, 0x80> &asciiUpperCase()
{
    static const std::array<char16_t, 0x80> table = [] {
        std::u16string all(0x80, u'\0');
        for (std::size_t c = 0; c < all.size(); ++c)
            all[c] = char16_t(c);
        const std::u16string upper = systemUpperCase(all);
        std::array<char16_t, 0x80> mapped{};
        std::copy(upper.begin(), upper.end(), mapped.begin());
        return mapped;
    }();
    return table;
}

} // namespace

std::u16string upperCase(std::u16string_view text)
{
    const std::array<char16_t, 0x80> &ascii = asciiUpperCase();
    if (!std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        return systemUpperCase(text);
    std::u16string result(text);
    for (char16_t &c : result)
        c = ascii[c];
    return result;
}

std::string fullPath(const std::string &name)
{
    if (name.empty())
        return {};
    const std::wstring source = wideName(name);
    const DWORD length = GetFullPathNameW(source.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return name;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(source.c_str(), length, full.data(), nullptr));
    return narrow(full);
}

std::size_t longestPath()
{
    return MAX_PATH - 1; // MAX_PATH counts the terminating zero
}

bool isFile(const std::string &name)
{
    if (const std::optional<BY_HANDLE_FILE_INFORMATION> information = fileInformation(name))
        return (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // A file that cannot be looked into (a device, a file of the system's) may still be there;
    // reading it then says why it cannot be read.
    const DWORD attributes =
            name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wideName(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION &information)
{
    const auto join = [](DWORD high, DWORD low) {
        return (std::uint64_t(high) << 32) | std::uint64_t(low);
    };
    return { information.dwVolumeSerialNumber,
             join(information.nFileIndexHigh, information.nFileIndexLow),
             join(information.nFileSizeHigh, information.nFileSizeLow),
             std::int64_t(join(information.ftLastWriteTime.dwHighDateTime,
                               information.ftLastWriteTime.dwLowDateTime)) };
}

} // namespace

std::optional<FileStamp> fileStamp(const std::string &name)
{
    if (const std::optional<BY_HANDLE_FILE_INFORMATION> information = fileInformation(name))
        return stampOf(*information);
    return std::nullopt;
}

std::optional<std::uint64_t> fileSize(const std::string &name)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> information = fileInformation(name);
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return std::uint64_t(information->nFileSizeHigh) << 32 | information->nFileSizeLow;
}

bool isReadOnly(const std::string &name)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> information = fileInformation(name);
    return information && (information->dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool sameFile(const std::string &a, const std::string &b)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> first = fileInformation(a);
    const std::optional<BY_HANDLE_FILE_INFORMATION> second = fileInformation(b);
    return first && second && first->dwVolumeSerialNumber == second->dwVolumeSerialNumber
            && first->nFileIndexHigh == second->nFileIndexHigh
            && first->nFileIndexLow == second->nFileIndexLow;
}

namespace {

HANDLE openToRead(const std::wstring &name)
{
    return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

} // namespace

std::optional<std::string> readFile(const std::string &name, std::size_t maxBytes,
                                    std::string &reason, FileKind kinds,
                                    std::optional<FileStamp> *stamp)
{
    const Handle file{ openToRead(wideName(name)) };
    if (!file.valid()) {
        reason = win32::errorText(GetLastError());
        return std::nullopt;
    }
    return win32::readOpened(file.handle, maxBytes, reason, kinds, stamp);
}

std::vector<std::string> commandLine(int argc, char *argv[])
{
    // The arguments as typed, whatever the ANSI code page can hold: the C library's own UTF-16
    // split of the command line, the one a wmain program gets. (Shell32's CommandLineToArgvW
    // would do as well, but loading shell32 and what it needs costs each run about 30 ms under
    // Wine, close to half of what a run on one small file takes.)
    int count = 0;
    wchar_t **arguments = nullptr;
    wchar_t **environment = nullptr;
    StartupInfo startup{};
    if (__wgetmainargs(&count, &arguments, &environment, 0, &startup) != 0 || arguments == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> result;
    result.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        result.push_back(narrow(arguments[i]));
    return result;
}

bool preparesMemory()
{
    return false;
}

void prepareMemory(std::size_t, MemoryUse)
{
    // Windows grants large pages only to accounts with a privilege users seldom have.
}

namespace {

// A standard stream that is a console. The console shows characters whatever its code page,
// so UTF-8 (the program's messages, a UTF-8 file's text) goes to it as characters; bytes that
// are not UTF-8 (a file printed in its own encoding) go as they are, as to any other stream. A
// sequence split by the buffer's end waits for its remaining bytes.
class ConsoleBuffer final : public std::streambuf
{
public:
    explicit ConsoleBuffer(HANDLE console) : m_console(console) { resetPut(0); }

protected:
    int_type overflow(int_type c) override
    {
        if (!writeOut(false))
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return writeOut(true) ? 0 : -1; }

private:
    // Writes what the buffer holds; all of it when `all`, else up to an incomplete sequence at
    // its end, which moves to the buffer's start.
    bool writeOut(bool all)
    {
        const std::string_view held(pbase(), std::size_t(pptr() - pbase()));
        const std::size_t ready = all ? held.size() : win32::completeUtf8Length(held);
        const bool written = write(held.substr(0, ready));
        const std::string_view rest = held.substr(ready);
        std::copy(rest.begin(), rest.end(), m_buffer.begin());
        resetPut(rest.size());
        return written;
    }

    bool write(std::string_view bytes) const
    {
        if (bytes.empty())
            return true;
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                               int(bytes.size()), nullptr, 0);
        DWORD done = 0;
        if (length <= 0)
            return WriteFile(m_console, bytes.data(), DWORD(bytes.size()), &done, nullptr) != FALSE;
        std::wstring text(std::size_t(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), length);
        for (std::size_t at = 0; at < text.size(); at += done) {
            if (!WriteConsoleW(m_console, text.data() + at, DWORD(text.size() - at), &done, nullptr)
                || done == 0)
                return false;
        }
        return true;
    }

    void resetPut(std::size_t kept)
    {
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        pbump(int(kept));
    }

    HANDLE m_console;
    std::array<char, 4096> m_buffer{};
};

// The standard handle `which` where it is a console, which is written characters; else null.
HANDLE consoleOf(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

// Puts `stream` on the console when the standard handle `which` is one.
void writeToConsole(std::ostream &stream, DWORD which)
{
    const HANDLE handle = consoleOf(which);
    if (handle == nullptr)
        return;
    stream.flush();
    // Never deleted: the stream flushes into it until the program's very end.
    stream.rdbuf(new ConsoleBuffer(handle));
}

} // namespace

void prepareStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    writeToConsole(std::cout, STD_OUTPUT_HANDLE);
    writeToConsole(std::cerr, STD_ERROR_HANDLE);
}

std::optional<std::u16string> executableVersion()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return u"0.0.0.0";
        if (length < path.size())
            return win32::fileVersionText(std::wstring(path.data(), length));
        path.resize(path.size() * 2);
    }
}

namespace win32 {

std::optional<std::string> readOpened(void *file, std::size_t maxBytes, std::string &reason,
                                      FileKind kinds, std::optional<FileStamp> *stamp)
{
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    if (kinds == FileKind::Regular && !disk) {
        reason = notARegularFile;
        return std::nullopt;
    }
    if (stamp != nullptr) {
        // Others may read but not write while the handle is open, so these are the facts of
        // the bytes read.
        BY_HANDLE_FILE_INFORMATION information;
        *stamp = disk && GetFileInformationByHandle(file, &information)
                ? std::optional(stampOf(information))
                : std::nullopt;
    }
    // The size is a hint only: devices and pipes have none, and a file may grow while we read.
    LARGE_INTEGER size{};
    if (disk && !GetFileSizeEx(file, &size)) {
        reason = win32::errorText(GetLastError());
        return std::nullopt;
    }
    std::string data(std::size_t(std::min<unsigned long long>(size.QuadPart, maxBytes)), '\0');
    std::size_t done = 0;
    while (done < maxBytes) {
        // ReadFile takes a DWORD count; read big files in pieces well below its limit. Beyond
        // the expected end, look for more without growing the buffer in advance.
        char more[16 * 1024];
        const bool expected = done < data.size();
        char *const into = expected ? data.data() + done : more;
        const std::size_t room =
                expected ? data.size() - done : std::min(sizeof more, maxBytes - done);
        DWORD got = 0;
        if (!ReadFile(file, into, DWORD(std::min<std::size_t>(room, 1u << 30)), &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break; // the writer is done
            reason = win32::errorText(GetLastError());
            return std::nullopt;
        }
        if (got == 0)
            break; // the end, or the file shrank while we read it: keep what is there
        if (!expected)
            data.append(more, got);
        done += got;
    }
    data.resize(done);
    return data;
}

// The path the system has for the open `handle` now; empty when it cannot tell.
std::wstring finalPath(void *handle)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()),
                                                       FILE_NAME_NORMALIZED);
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

std::wstring wideName(const std::string &name)
{
    return wide(utf::fromUtf8(name));
}

std::string narrow(std::wstring_view text)
{
    return utf::toUtf8(std::u16string(text.begin(), text.end()));
}

std::size_t completeUtf8Length(std::string_view bytes)
{
    // Back over at most three continuation bytes to the last lead byte.
    std::size_t lead = bytes.size();
    for (std::size_t back = 0; back < 4 && lead > 0; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[--lead]);
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return lead + length > bytes.size() ? lead : bytes.size();
        }
    }
    return bytes.size();
}

// The system's text for the error `code`, without the final period and line break, so that it
// can end a sentence of ours.
std::string errorText(unsigned long code)
{
    wchar_t *buffer = nullptr;
    const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                   | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length)
                                                        : L"System error " + std::to_wstring(code);
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty()
           && (text.back() == L'.' || text.back() == L' ' || text.back() == L'\r'
               || text.back() == L'\n' || text.back() == L'\t'))
        text.pop_back();
    return narrow(text);
}

std::u16string fileVersionText(const std::wstring &modulePath)
{
    constexpr std::u16string_view noVersion = u"0.0.0.0";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(modulePath.c_str(), &ignored);
    if (size == 0)
        return std::u16string(noVersion);
    // The vector frees the buffer on every way out, the early ones included.
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(modulePath.c_str(), 0, size, buffer.data()))
        return std::u16string(noVersion);
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), L"\\StringFileInfo\\040904E4\\FileVersion", &value, &length)
        || value == nullptr)
        return std::u16string(noVersion);
    // The length may or may not count the terminating null; stop at whichever comes first.
    const auto *chars = static_cast<const wchar_t *>(value);
    const std::wstring_view version(chars, wcsnlen(chars, length));
    return std::u16string(version.begin(), version.end());
}

} // namespace win32

bool standardInputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool standardOutputIsTerminal()
{
    // A console, as prepareStandardStreams writes characters to it; _isatty would take NUL too.
    return consoleOf(STD_OUTPUT_HANDLE) != nullptr;
}

} // namespace platform
