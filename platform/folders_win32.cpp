// Folders listed and names looked at through Win32. FindFirstFileExW gives each name's
// attributes with the listing, fetched in large batches, so that a walk costs one query per
// batch of names instead of one or two more per name (what the C++ library's directory
// iterator pays on Windows for a kind it does not keep).

#include "platform/platform.h"
#include "platform/platform_win32.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>

namespace platform {

namespace {

// Win32 error codes, worded by the system, and equal to the portable conditions a caller tests
// for (a name too long, a folder that is not there).
class Win32Errors final : public std::error_category
{
public:
    const char *name() const noexcept override { return "win32"; }
    std::string message(int code) const override { return win32::errorText(DWORD(code)); }
    std::error_condition default_error_condition(int code) const noexcept override
    {
        switch (DWORD(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return std::errc::no_such_file_or_directory;
        case ERROR_ACCESS_DENIED:
            return std::errc::permission_denied;
        case ERROR_DIRECTORY:
            return std::errc::not_a_directory;
        case ERROR_FILENAME_EXCED_RANGE:
            return std::errc::filename_too_long;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::errc::not_enough_memory;
        default:
            return std::error_condition(code, *this);
        }
    }
};

std::error_code lastError()
{
    static const Win32Errors category;
    return std::error_code(int(GetLastError()), category);
}

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// `name` opened for no access at all, every link on the way followed; folders too.
OwnedHandle openFollowing(const std::wstring &name)
{
    const HANDLE handle =
            CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

NodeKind kindOfAttributes(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? NodeKind::Folder : NodeKind::File;
}

// The kind of what `name` leads to, every link followed.
NodeKind targetKind(const std::wstring &name)
{
    const OwnedHandle file = openFollowing(name);
    BY_HANDLE_FILE_INFORMATION information;
    if (!file || !GetFileInformationByHandle(file.get(), &information))
        return NodeKind::Missing;
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return NodeKind::Other;
    return kindOfAttributes(information.dwFileAttributes);
}

// Whether a name with these attributes and reparse tag stands for another place: a symbolic
// link or a junction. Other reparse points (a cloud file's placeholder, a deduplicated file)
// are the file or folder itself.
bool isLink(DWORD attributes, DWORD reparseTag)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
            && IsReparseTagNameSurrogate(reparseTag);
}

struct FindCloser
{
    void operator()(HANDLE handle) const { FindClose(handle); }
};

} // namespace

std::optional<std::vector<FolderEntry>> listFolder(const std::string &folder,
                                                   std::error_code &error)
{
    error.clear();
    std::wstring folderName = win32::wideName(folder);
    if (folderName.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        error = lastError();
        return std::nullopt;
    }
    // "C:" is the current folder of drive C, which "C:*" lists; "C:\\*" would list its root.
    if (folderName.back() != L'\\' && folderName.back() != L'/' && folderName.back() != L':')
        folderName += L'\\';
    WIN32_FIND_DATAW found;
    const HANDLE first =
            FindFirstFileExW((folderName + L'*').c_str(), FindExInfoBasic, &found,
                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    std::vector<FolderEntry> entries;
    if (first == INVALID_HANDLE_VALUE) {
        // Only a drive's empty root has not even "." and "..".
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return entries;
        error = lastError();
        return std::nullopt;
    }
    const std::unique_ptr<void, FindCloser> find(first);
    do {
        const wchar_t *name = found.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0')))
            continue;
        FolderEntry entry;
        entry.name = win32::narrow(name);
        // With the reparse-point attribute, dwReserved0 holds the point's tag.
        entry.isLink = isLink(found.dwFileAttributes, found.dwReserved0);
        entry.kind = entry.isLink ? targetKind(folderName + name)
                                  : kindOfAttributes(found.dwFileAttributes);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
        error = lastError();
        return std::nullopt;
    }
    return entries;
}

NodeKind kindOf(const std::string &name)
{
    const std::wstring wide = win32::wideName(name);
    const DWORD attributes =
            wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return NodeKind::Missing;
    // The attributes are the link's own; what it leads to needs a look of its own.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return targetKind(wide);
    return kindOfAttributes(attributes);
}

std::optional<std::string> resolvedPath(const std::string &name)
{
    const std::wstring wide = win32::wideName(name);
    if (wide.empty())
        return std::nullopt;
    const OwnedHandle file = openFollowing(wide);
    if (!file)
        return std::nullopt;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), path.data(), DWORD(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    // The system's answer comes in its long form, "\\?\C:\..." or "\\?\UNC\server\...": the
    // names a person writes are the short ones.
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path.replace(0, 8, L"\\\\");
    else if (path.starts_with(L"\\\\?\\"))
        path.erase(0, 4);
    return win32::narrow(path);
}

} // namespace platform
