// The platform seam on Windows, in Win32 and the C++ standard library only: the system's own
// conversions for the ANSI code pages and its user-locale upper case, files opened while
// others may read them, and the executable's version resource.

#include "platform_win32.h"
#include "platform.h"

#include "utf.h"

#ifndef NOMINMAX
#define NOMINMAX // std::min and std::numeric_limits<>::max stay usable after <windows.h>
#endif
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <vector>

namespace platform {

namespace {

// wchar_t is UTF-16 on Windows: the two string types share their code units.
std::wstring wide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring wideName(const std::string &name)
{
    return wide(utf::fromUtf8(name));
}

std::string narrow(std::wstring_view text)
{
    return utf::toUtf8(std::u16string(text.begin(), text.end()));
}

// The system's text for the error `code`, without the final period and line break, so that it
// can end a sentence of ours.
std::string errorText(DWORD code)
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

constexpr unsigned utf8Page = CP_UTF8;

bool isAnsiPage(unsigned page)
{
    return page == 874 || page == 932 || page == 936 || page == 949 || page == 950
            || (page >= 1250 && page <= 1258) || page == utf8Page;
}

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

struct Handle
{
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Handle() { close(); }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    bool close()
    {
        const bool closed = !valid() || CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }
};

bool writeAll(HANDLE file, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a DWORD count; write big files in pieces well below its limit.
        const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, want, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

WriteResult failed(WriteResult::Status status, DWORD code)
{
    return { status, errorText(code) };
}

// The file a name stands for: the target of a symbolic link (the link itself stays), else the
// full name (a file yet to be created).
std::wstring resolvedTarget(const std::wstring &name)
{
    Handle file{ CreateFileW(name.c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr) };
    if (file.valid()) {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD length = GetFinalPathNameByHandleW(
                    file.handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
            if (length == 0)
                break;
            if (length < buffer.size())
                return std::wstring(buffer.data(), length);
            buffer.resize(length + 1);
        }
    }
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return name;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), length, full.data(), nullptr));
    return full;
}

// Where the folder takes no new file, a file the user may write is written over in place:
// not atomic, but what the user asked for, and success only once the bytes are on the disk.
WriteResult writeInPlace(const std::wstring &target, std::string_view bytes)
{
    Handle file{ CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr) };
    if (!file.valid())
        return failed(WriteResult::Status::CannotCreate, GetLastError());
    if (!writeAll(file.handle, bytes) || !SetEndOfFile(file.handle)
        || !FlushFileBuffers(file.handle) || !file.close())
        return failed(WriteResult::Status::WriteFailed, GetLastError());
    return {};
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
    return isAnsiPage(page) && IsValidCodePage(page);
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

std::u16string upperCase(std::u16string_view text)
{
    // LCMAP_UPPERCASE maps code unit for code unit, a surrogate pair as the character it
    // encodes, and leaves a lone surrogate alone.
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

std::optional<std::string> readFile(const std::string &name, std::size_t maxBytes,
                                    std::string &reason)
{
    Handle file{ CreateFileW(wideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                             nullptr) };
    if (!file.valid()) {
        reason = errorText(GetLastError());
        return std::nullopt;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.handle, &size)) {
        reason = errorText(GetLastError());
        return std::nullopt;
    }
    const auto wanted = static_cast<unsigned long long>(size.QuadPart);
    std::string data(std::size_t(std::min<unsigned long long>(wanted, maxBytes)), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        // ReadFile takes a DWORD count; read big files in pieces well below its limit.
        const DWORD want = DWORD(std::min<std::size_t>(data.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.handle, data.data() + done, want, &got, nullptr)) {
            reason = errorText(GetLastError());
            return std::nullopt;
        }
        if (got == 0)
            break; // the file shrank while we read it: keep what is there
        done += got;
    }
    data.resize(done);
    return data;
}

WriteResult writeFile(const std::string &name, std::string_view bytes)
{
    if (name.empty())
        return failed(WriteResult::Status::CannotCreate, ERROR_PATH_NOT_FOUND);
    const std::wstring target = resolvedTarget(wideName(name));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only file stays read-only, although its folder would let a new one replace it.
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return failed(WriteResult::Status::CannotCreate, ERROR_ACCESS_DENIED);

    // A random name, created only if it is new, so that nobody can have planted it.
    std::random_device random;
    std::wstring temporary;
    Handle file;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        wchar_t suffix[16];
        std::swprintf(suffix, 16, L".%08x", unsigned(random()));
        temporary = target + suffix;
        file.handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        error = file.valid() ? ERROR_SUCCESS : GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!file.valid()) {
        if (exists && error == ERROR_ACCESS_DENIED)
            return writeInPlace(target, bytes);
        return failed(WriteResult::Status::CannotCreate, error);
    }
    // From here on, every failure removes the temporary file again.
    const auto fail = [&](DWORD code) {
        file.close();
        DeleteFileW(temporary.c_str());
        return failed(WriteResult::Status::WriteFailed, code);
    };
    if (!writeAll(file.handle, bytes) || !FlushFileBuffers(file.handle))
        return fail(GetLastError());
    if (!file.close())
        return fail(GetLastError());
    // A file another program holds without letting it be replaced fails the save before the
    // system's replace is tried: that would leave a backup copy of its own behind on some
    // systems.
    if (exists) {
        Handle replaceable{ CreateFileW(
                target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr) };
        if (!replaceable.valid())
            return fail(GetLastError());
    }
    // ReplaceFileW keeps the old file's attributes, security and streams; where the file
    // system cannot do that, or the file is new, the temporary file is moved over it.
    const bool replaced = exists
            && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!replaced
        && !MoveFileExW(temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(GetLastError());
    return {};
}

std::vector<std::string> commandLine(int argc, char *argv[])
{
    // The arguments as typed, whatever the ANSI code page can hold.
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(narrow(arguments[i]));
    LocalFree(arguments);
    return result;
}

void prepareMemory(std::size_t)
{
    // Windows grants large pages only to accounts with a privilege users seldom have.
}

void makeStandardStreamsBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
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

} // namespace platform
