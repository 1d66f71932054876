// The floor of kelvane-sort's folder walks on Windows: the least a program must ask of the
// system to do what `--check FOLDER` does before it sorts anything. It lists every folder with
// FindFirstFileExW (basic information, large fetches), skips folders whose names start with "."
// and links, and reads every .dpr and .dpk with ReadFile; nothing else. scripts/bench-windows
// times kelvane-sort.exe against it, so that the ratio shows what the program costs beyond the
// system's own work, Wine's included.
//
// Usage: walk-floor FOLDER   (prints how many project files it read, and their bytes)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Totals
{
    unsigned long long files = 0;
    unsigned long long bytes = 0;
};

bool isProjectFile(const wchar_t *name)
{
    const std::size_t length = std::wcslen(name);
    if (length < 4 || name[length - 4] != L'.')
        return false;
    const wchar_t *extension = name + length - 3;
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c + 32) : c; };
    return lower(extension[0]) == L'd' && lower(extension[1]) == L'p'
            && (lower(extension[2]) == L'r' || lower(extension[2]) == L'k');
}

void readFile(const std::wstring &name, std::vector<char> &buffer, Totals &totals)
{
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD got = 0;
    while (ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0)
        totals.bytes += got;
    CloseHandle(file);
    ++totals.files;
}

void walk(const std::wstring &folder, std::vector<char> &buffer, Totals &totals)
{
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> folders;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if (found.cFileName[0] != L'.')
                folders.push_back(folder + L'\\' + found.cFileName);
        } else if (isProjectFile(found.cFileName)) {
            readFile(folder + L'\\' + found.cFileName, buffer, totals);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::wstring &below : folders)
        walk(below, buffer, totals);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 2) {
        std::fputs("usage: walk-floor FOLDER\n", stderr);
        return 2;
    }
    std::vector<char> buffer(64 * 1024);
    Totals totals;
    walk(argv[1], buffer, totals);
    std::printf("%llu project files, %llu bytes\n", totals.files, totals.bytes);
    return 0;
}
