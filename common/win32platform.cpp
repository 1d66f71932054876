#include "win32platform.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

namespace win32 {

namespace {

const wchar_t noVersion[] = L"0.0.0.0";

// Length of the character starting at `i`: 2 for a surrogate pair, else 1.
std::size_t characterLength(std::wstring_view text, std::size_t i)
{
    const auto isHigh = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto isLow = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    return isHigh(text[i]) && i + 1 < text.size() && isLow(text[i + 1]) ? 2 : 1;
}

// WideCharToMultiByte into CP_ACP that fails instead of substituting. Returns the byte count
// written to (or, with a null `out`, needed for) `text`; 0 when a character does not fit.
int toAnsi(std::wstring_view text, char *out, int outSize)
{
    // The UTF-8 page takes no substitution flags and reports lone surrogates as errors itself.
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(
            CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text.data(),
            int(text.size()), out, outSize, nullptr, utf8 ? nullptr : &usedDefault);
    return usedDefault ? 0 : length;
}

} // namespace

std::wstring fileVersionText(const std::wstring &modulePath)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(modulePath.c_str(), &ignored);
    if (size == 0)
        return noVersion;
    // The vector frees the buffer on every way out, the early ones included.
    std::vector<unsigned char> buffer(size);
    if (!GetFileVersionInfoW(modulePath.c_str(), 0, size, buffer.data()))
        return noVersion;
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), L"\\StringFileInfo\\040904E4\\FileVersion", &value, &length)
        || value == nullptr)
        return noVersion;
    // The length may or may not count the terminating null; stop at whichever comes first.
    const auto *chars = static_cast<const wchar_t *>(value);
    return std::wstring(chars, wcsnlen(chars, length));
}

unsigned ansiCodePage()
{
    return GetACP();
}

bool decodeAnsi(std::string_view bytes, std::wstring &text)
{
    if (bytes.empty()) {
        text.clear(); // the system refuses to convert nothing
        return true;
    }
    if (bytes.size() > std::size_t(INT_MAX))
        return false;
    const int byteCount = int(bytes.size());
    const int needed =
            MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), byteCount, nullptr, 0);
    if (needed <= 0)
        return false;
    std::wstring result(std::size_t(needed), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), byteCount, result.data(),
                            needed)
        != needed)
        return false;
    text = std::move(result);
    return true;
}

bool encodeAnsi(std::wstring_view text, std::string &bytes, std::size_t &unencodable)
{
    if (text.empty()) {
        bytes.clear(); // the system refuses to convert nothing
        return true;
    }
    if (text.size() <= std::size_t(INT_MAX)) {
        const int needed = toAnsi(text, nullptr, 0);
        if (needed > 0) {
            std::string result(std::size_t(needed), '\0');
            if (toAnsi(text, result.data(), needed) == needed) {
                bytes = std::move(result);
                return true;
            }
        }
    }
    // Rare, so found the slow way: the first character that does not convert on its own.
    unencodable = text.size();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = characterLength(text, i);
        char out[8]; // a character takes at most 4 bytes, in the UTF-8 page
        if (toAnsi(text.substr(i, length), out, int(sizeof out)) == 0) {
            unencodable = i;
            break;
        }
        i += length;
    }
    return false;
}

HANDLE openSharedRead(const std::wstring &path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

bool readWholeFile(const std::wstring &path, std::string &bytes, std::wstring &reason,
                   std::size_t maxBytes)
{
    const HANDLE file = openSharedRead(path);
    if (file == INVALID_HANDLE_VALUE) {
        reason = errorText(GetLastError());
        return false;
    }
    struct Closer
    {
        HANDLE handle;
        ~Closer() { CloseHandle(handle); }
    } closer{ file };

    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        reason = errorText(GetLastError());
        return false;
    }
    const auto wanted = static_cast<unsigned long long>(size.QuadPart);
    std::string data(std::size_t(std::min<unsigned long long>(wanted, maxBytes)), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
        // ReadFile takes a DWORD count; read big files in pieces well below its limit.
        const DWORD want = DWORD(std::min<std::size_t>(data.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, data.data() + done, want, &got, nullptr)) {
            reason = errorText(GetLastError());
            return false;
        }
        if (got == 0)
            break; // the file shrank while we read it: keep what is there
        done += got;
    }
    data.resize(done);
    bytes = std::move(data);
    return true;
}

std::wstring errorText(DWORD code)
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
    return text;
}

} // namespace win32
