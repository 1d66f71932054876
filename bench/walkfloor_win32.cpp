// The floor of kelvane-sort's folder walks on Windows: the least a program must ask of the
// system to do what `--check FOLDER` does before it sorts anything. It lists every folder with
// FindFirstFileExW (basic information, large fetches), skips folders whose names start with "."
// and links, and reads every .dpr and .dpk with ReadFile; nothing else. scripts/bench-windows
// times kelvane-sort.exe against it, so that the ratio shows what the program costs beyond the
// system's own work, Wine's included.
//
// Two options add what kelvane-sort asks of the system beyond that, for its own reasons, so that
// the benchmark can show what those cost apart from the program's work:
// --final-path asks for the final path of each file read (GetFinalPathNameByHandleW), which
//   kelvane-sort needs to know that a file found in a folder lies inside it;
// --dproj also reads every .dproj, as --lint reads the one beside each project file.
//
// Usage: walk-floor [--final-path] [--dproj] FOLDER
//        (prints how many files it read, and their bytes)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Options
{
    bool finalPath = false;
    bool dproj = false;
};

struct Totals
{
    unsigned long long files = 0;
    unsigned long long bytes = 0;
};

// Whether `name` ends in `end`, in any letter case.
bool endsWith(const wchar_t *name, const wchar_t *end)
{
    const std::size_t length = std::wcslen(name);
    const std::size_t endLength = std::wcslen(end);
    return length >= endLength && _wcsicmp(name + length - endLength, end) == 0;
}

bool isProjectFile(const wchar_t *name)
{
    return endsWith(name, L".dpr") || endsWith(name, L".dpk");
}

void readFile(const std::wstring &name, const Options &options, std::vector<char> &buffer,
              Totals &totals)
{
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (options.finalPath) {
        static wchar_t path[32768]; // the longest path Windows has
        if (GetFinalPathNameByHandleW(file, path, DWORD(std::size(path)), FILE_NAME_NORMALIZED)
            == 0)
            std::fwprintf(stderr, L"walk-floor: no final path for %ls\n", name.c_str());
    }
    DWORD got = 0;
    while (ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0)
        totals.bytes += got;
    CloseHandle(file);
    ++totals.files;
}

void walk(const std::wstring &folder, const Options &options, std::vector<char> &buffer,
          Totals &totals)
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
        } else if (isProjectFile(found.cFileName)
                   || (options.dproj && endsWith(found.cFileName, L".dproj"))) {
            readFile(folder + L'\\' + found.cFileName, options, buffer, totals);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (const std::wstring &below : folders)
        walk(below, options, buffer, totals);
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    Options options;
    int i = 1;
    for (; i < argc && argv[i][0] == L'-'; ++i) {
        if (std::wcscmp(argv[i], L"--final-path") == 0)
            options.finalPath = true;
        else if (std::wcscmp(argv[i], L"--dproj") == 0)
            options.dproj = true;
        else
            break;
    }
    if (i != argc - 1) {
        std::fputs("usage: walk-floor [--final-path] [--dproj] FOLDER\n", stderr);
        return 2;
    }
    std::vector<char> buffer(64 * 1024);
    Totals totals;
    walk(argv[i], options, buffer, totals);
    std::printf("%llu files, %llu bytes\n", totals.files, totals.bytes);
    return 0;
}
