// Files reached from the handle of the folder that holds them, on Windows: every save, and the
// reads below a held folder. A name is looked up from a folder's handle (NtCreateFile with the
// folder as its root directory), never from a path string again, and a save makes its new file
// and renames it over the old one through the handle of the file's own folder
// (FileRenameInformation with the same root). Where an opened handle lies is told by the path
// the system has for it.

#include "platform/handle_win32.h"
#include "platform/platform.h"
#include "platform/platform_win32.h"

#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace platform {

namespace {

using win32::finalPath;
using win32::Handle;
using win32::wideName;

constexpr ULONG shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file's folder is held while the file is written, with leave to read and write it but not to
// delete it: then neither it nor a folder above it can be renamed or replaced before the new
// file takes its place there. A handle without access to the folder's content would not count:
// the system weighs the leaves of handles that have some.
constexpr ULONG shareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK heldAccess = FILE_LIST_DIRECTORY;

WriteResult failed(WriteResult::Status status, DWORD code)
{
    return { status, win32::errorText(code) };
}

HANDLE handleOf(const Folder &folder)
{
    return std::bit_cast<HANDLE>(folder.handle());
}

// ---- Names
// ---------------------------------------------------------------------------------------

// `name` (its parts separated by backslashes; empty for the folder itself) opened from the open
// folder `folder`, links followed, as CreateFileW opens a name with the same access, sharing and
// disposition. On failure an invalid handle, and `error` is the Win32 error.
Handle openFrom(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG sharing,
                ULONG disposition, ULONG options, DWORD &error, ULONG attributes = 0)
{
    if (name.size() * sizeof(wchar_t) > 0xFFFE) { // what a UNICODE_STRING can count
        error = ERROR_FILENAME_EXCED_RANGE;
        return {};
    }
    UNICODE_STRING text;
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    text.Buffer = const_cast<wchar_t *>(name.data());
    OBJECT_ATTRIBUTES object{};
    object.Length = sizeof object;
    object.RootDirectory = folder;
    object.ObjectName = &text;
    object.Attributes = OBJ_CASE_INSENSITIVE; // as CreateFileW looks names up
    IO_STATUS_BLOCK status{};
    HANDLE opened = nullptr;
    const NTSTATUS result =
            NtCreateFile(&opened, access | SYNCHRONIZE, &object, &status, nullptr, attributes,
                         sharing, disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (!NT_SUCCESS(result)) {
        error = RtlNtStatusToDosError(result);
        return {};
    }
    error = ERROR_SUCCESS;
    return Handle(opened);
}

// The reason for a file's folder that cannot be opened: one that is missing, or is no folder,
// leaves no path to the file.
DWORD folderError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error;
}

// The folder at the full path `path`, links followed, held (see shareHeld).
Handle holdFolder(const std::wstring &path, DWORD &error)
{
    Handle folder{ CreateFileW(path.c_str(), heldAccess, shareHeld, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr) };
    error = folder.valid() ? ERROR_SUCCESS : GetLastError();
    BY_HANDLE_FILE_INFORMATION information;
    if (folder.valid()
        && (!GetFileInformationByHandle(folder.handle, &information)
            || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
        folder.close();
        error = ERROR_PATH_NOT_FOUND;
    }
    return folder;
}

// Whether the names `a` and `b` are one, compared as the system compares names.
bool sameNames(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE)
            == CSTR_EQUAL;
}

// Whether `path` is the folder `folder` or lies below it, both final paths.
bool leadsInside(const std::wstring &path, const std::wstring &folder)
{
    if (folder.empty() || path.size() < folder.size()
        || !sameNames(std::wstring_view(path).substr(0, folder.size()), folder))
        return false;
    return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

// The folder that holds the file at the full path `path`, and the file's name there.
std::pair<std::wstring, std::wstring> splitPath(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return { L".", path };
    // A drive's root keeps its backslash: "C:" alone is the drive's current folder.
    const std::size_t end = slash > 0 && path[slash - 1] == L':' ? slash + 1 : slash;
    return { path.substr(0, end), path.substr(slash + 1) };
}

// `relative` ("/" between its parts) as the system writes a name below a folder.
std::wstring backslashed(const std::string &relative)
{
    std::wstring name = wideName(relative);
    std::replace(name.begin(), name.end(), L'/', L'\\');
    return name;
}

// Whether the path the system has for the open folder `folder` names that very folder. Windows
// keeps a handle's path up to date; Wine names a handle by the path it was opened at, which a
// rename of a folder above it since leaves behind.
bool isNamedBy(HANDLE folder, const std::wstring &path)
{
    const Handle named{ CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr) };
    BY_HANDLE_FILE_INFORMATION held, found;
    return named.valid() && GetFileInformationByHandle(folder, &held)
            && GetFileInformationByHandle(named.handle, &found)
            && held.dwVolumeSerialNumber == found.dwVolumeSerialNumber
            && held.nFileIndexHigh == found.nFileIndexHigh
            && held.nFileIndexLow == found.nFileIndexLow;
}

// The file a name stands for: the target of a symbolic link (the link itself stays), else the
// full name (a file yet to be created).
std::wstring resolvedTarget(const std::wstring &name)
{
    const Handle file{ CreateFileW(name.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr) };
    if (file.valid()) {
        std::wstring path = finalPath(file.handle);
        if (!path.empty())
            return path;
    }
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return name;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), length, full.data(), nullptr));
    return full;
}

// ---- Where a save goes -----------------------------------------------------------------------

// The folder that holds a file, held (see shareHeld), and the file's name in it.
struct Place
{
    Handle folder;
    std::wstring name;
};

// Where a save may lead: anywhere, for a file named on its own; inside a held folder, for a
// file named below it.
struct Bound
{
    const Folder *folder = nullptr;
    std::wstring root; // the held folder's path now

    bool admits(const std::wstring &path) const
    {
        return folder == nullptr || leadsInside(path, root);
    }
    WriteResult refused() const
    {
        return { WriteResult::Status::CannotCreate, leadsOutside(*folder) };
    }
};

// ---- What the old file carries -------------------------------------------------------------

struct LocalFreer
{
    void operator()(void *memory) const { LocalFree(memory); }
};

// A file's DACL; no `security` when it could not be read.
struct Dacl
{
    std::unique_ptr<void, LocalFreer> security; // holds `dacl`
    PACL dacl = nullptr;
    bool isProtected = false; // takes nothing from its folder
};

Dacl daclOf(HANDLE file)
{
    Dacl dacl;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &dacl.dacl, nullptr, &security)
        != ERROR_SUCCESS)
        return {};
    dacl.security.reset(security);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    dacl.isProtected = GetSecurityDescriptorControl(security, &control, &revision)
            && (control & SE_DACL_PROTECTED) != 0;
    return dacl;
}

// What an existing file is and carries besides its bytes, as far as writing it goes.
struct Existing
{
    BY_HANDLE_FILE_INFORMATION information{};
    bool disk = true; // a file on a disk, not a device or a pipe
    // Whether a new file can be given all that it carries: not where its streams cannot be
    // told, or its DACL cannot be read.
    bool carriable = true;
    bool security = false; // whether the volume keeps a DACL, then `dacl`
    Dacl dacl;
    // The streams beside its data (a download's zone mark, say), each as ":name:$DATA".
    std::vector<std::wstring> streams;
};

// The names of the streams beside the file's data; nothing when the system cannot tell them.
std::optional<std::vector<std::wstring>> namedStreams(HANDLE file)
{
    std::vector<std::uint64_t> buffer(8 * 1024); // aligned for FILE_STREAM_INFO
    if (!GetFileInformationByHandleEx(file, FileStreamInfo, buffer.data(),
                                      DWORD(buffer.size() * sizeof buffer[0]))) {
        if (GetLastError() == ERROR_HANDLE_EOF) // no stream at all
            return std::vector<std::wstring>{};
        return std::nullopt;
    }
    std::vector<std::wstring> streams;
    const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.data());
    for (std::size_t at = 0;;) {
        const auto *entry = reinterpret_cast<const FILE_STREAM_INFO *>(bytes + at);
        std::wstring name(entry->StreamName, entry->StreamNameLength / sizeof(wchar_t));
        if (name != L"::$DATA") // the file's data itself
            streams.push_back(std::move(name));
        if (entry->NextEntryOffset == 0)
            return streams;
        at += entry->NextEntryOffset;
    }
}

// What the open existing `file` carries.
Existing inspect(HANDLE file)
{
    Existing existing;
    existing.disk = GetFileType(file) == FILE_TYPE_DISK;
    if (!GetFileInformationByHandle(file, &existing.information)) {
        existing.information.nNumberOfLinks = 1;
        existing.carriable = false;
        return existing;
    }
    DWORD volume = 0;
    if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &volume, nullptr, 0))
        volume = 0;
    if ((volume & FILE_NAMED_STREAMS) != 0) {
        if (std::optional<std::vector<std::wstring>> streams = namedStreams(file))
            existing.streams = std::move(*streams);
        else
            existing.carriable = false;
    }
    if ((volume & FILE_PERSISTENT_ACLS) != 0) {
        existing.security = true;
        existing.dacl = daclOf(file);
        if (!existing.dacl.security)
            existing.carriable = false;
    }
    return existing;
}

// The reason why the existing file may not be written at all; nothing when it may. The
// read-only attribute binds everyone, although the folder would let a new file replace it.
std::optional<WriteResult> refusal(const Existing &existing)
{
    if ((existing.information.dwFileAttributes
         & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        != 0)
        return failed(WriteResult::Status::CannotCreate, ERROR_ACCESS_DENIED);
    if (!existing.disk)
        return WriteResult{ WriteResult::Status::CannotCreate, std::string(notARegularFile) };
    return std::nullopt;
}

// The attributes the new file of a save takes from the old one: those a program may set, but
// read-only (such a file is refused), and the archive mark, which every write sets.
DWORD keptAttributes(DWORD old)
{
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY;
    return (old & kept) | FILE_ATTRIBUTE_ARCHIVE;
}

// ---- The new file ------------------------------------------------------------------------------

// A new, empty, hidden file in a held folder, under a random name of bounded length that says
// which program left it, should a kill leave it behind; created only if it is new, so that
// nobody can have planted it.
struct Temporary
{
    Handle file;
    std::wstring name;
    DWORD error = ERROR_SUCCESS; // why it could not be created
};

Temporary createTemporary(HANDLE folder, ACCESS_MASK access)
{
    Temporary temporary;
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        wchar_t name[24];
        std::swprintf(name, 24, L".kelvane-%08x", unsigned(random()));
        temporary.file = openFrom(folder, name, access | DELETE, 0, FILE_CREATE,
                                  FILE_NON_DIRECTORY_FILE, temporary.error, FILE_ATTRIBUTE_HIDDEN);
        temporary.name = name;
        if (temporary.error != ERROR_FILE_EXISTS && temporary.error != ERROR_ALREADY_EXISTS)
            break;
    }
    return temporary;
}

// Deletes the temporary file through its handle, whatever has come to stand at its name.
void discard(Temporary &temporary)
{
    FILE_DISPOSITION_INFO disposition{ TRUE };
    SetFileInformationByHandle(temporary.file.handle, FileDispositionInfo, &disposition,
                               sizeof disposition);
    temporary.file.close();
}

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

// Writes `bytes` to the temporary file, puts them on the disk and gives it the attributes and
// times of `basic`, which unhide it: it is about to take the real file's name. The error, or
// ERROR_SUCCESS.
DWORD fill(const Temporary &temporary, std::string_view bytes, FILE_BASIC_INFO basic)
{
    if (!writeAll(temporary.file.handle, bytes) || !FlushFileBuffers(temporary.file.handle)
        || !SetFileInformationByHandle(temporary.file.handle, FileBasicInfo, &basic, sizeof basic))
        return GetLastError();
    return ERROR_SUCCESS;
}

// Gives the open `file` the name `name` in the open folder `folder`, in place of a file of that
// name when `replace`. The error, or ERROR_SUCCESS.
DWORD renameInto(HANDLE file, HANDLE folder, const std::wstring &name, bool replace)
{
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    const std::size_t size = sizeof(FILE_RENAME_INFORMATION) + nameBytes;
    std::vector<std::uint64_t> buffer(size / sizeof(std::uint64_t) + 1); // aligned for it
    auto *information = reinterpret_cast<FILE_RENAME_INFORMATION *>(buffer.data());
    information->ReplaceIfExists = replace ? TRUE : FALSE;
    information->RootDirectory = folder;
    information->FileNameLength = ULONG(nameBytes);
    std::memcpy(static_cast<void *>(information->FileName), name.data(), nameBytes);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
            NtSetInformationFile(file, &status, information, ULONG(size), FileRenameInformation);
    return NT_SUCCESS(result) ? ERROR_SUCCESS : RtlNtStatusToDosError(result);
}

// Whether the DACLs `a` and `b` hold the same entries in the same order.
bool sameEntries(PACL a, PACL b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->AceCount != b->AceCount)
        return false;
    for (DWORD i = 0; i < a->AceCount; ++i) {
        void *x = nullptr, *y = nullptr;
        if (!GetAce(a, i, &x) || !GetAce(b, i, &y))
            return false;
        const WORD size = static_cast<const ACE_HEADER *>(x)->AceSize;
        if (size != static_cast<const ACE_HEADER *>(y)->AceSize || std::memcmp(x, y, size) != 0)
            return false;
    }
    return true;
}

// Whether the DACLs read `a` and `b` are alike.
bool sameDacls(const Dacl &a, const Dacl &b)
{
    return a.security && b.security && a.isProtected == b.isProtected
            && sameEntries(a.dacl, b.dacl);
}

// Gives the temporary file what the old one carries that a new file in its folder does not get
// by itself: its DACL, where it differs from the one the new file took from its folder, read
// back to check that the system kept it as given (Wine turns a DACL into modes, which do not
// come back the same). Its compression and encryption come from the folder and must agree
// already. False when something cannot be given.
bool carryOver(const Existing &existing, const Temporary &temporary)
{
    constexpr DWORD storage = FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED;
    BY_HANDLE_FILE_INFORMATION made;
    if (!GetFileInformationByHandle(temporary.file.handle, &made)
        || (made.dwFileAttributes & storage) != (existing.information.dwFileAttributes & storage))
        return false;
    if (!existing.security || sameDacls(daclOf(temporary.file.handle), existing.dacl))
        return true;
    const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION
            | (existing.dacl.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetSecurityInfo(temporary.file.handle, SE_FILE_OBJECT, which, nullptr, nullptr,
                           existing.dacl.dacl, nullptr)
            == ERROR_SUCCESS
            && sameDacls(daclOf(temporary.file.handle), existing.dacl);
}

// Copies each stream beside the data of the file `place.name` to the temporary file, as
// ReplaceFileW would keep them: a download's zone mark, which Windows asks about before the file
// is run or opened. A stream is a few bytes; one larger than a project file may be is not copied,
// and the save goes another way. False when one could not be copied.
bool copyStreams(const Place &place, const Existing &existing, const Temporary &temporary)
{
    constexpr LONGLONG largest = LONGLONG(64) << 20;
    for (const std::wstring &stream : existing.streams) {
        DWORD error = ERROR_SUCCESS;
        const Handle from = openFrom(place.folder.handle, place.name + stream, GENERIC_READ,
                                     FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE, error);
        LARGE_INTEGER size;
        if (!from.valid() || !GetFileSizeEx(from.handle, &size) || size.QuadPart > largest)
            return false;
        std::string bytes(std::size_t(size.QuadPart), '\0');
        DWORD got = 0;
        if (!bytes.empty()
            && (!ReadFile(from.handle, bytes.data(), DWORD(bytes.size()), &got, nullptr)
                || got != bytes.size()))
            return false;
        const Handle to = openFrom(place.folder.handle, temporary.name + stream, GENERIC_WRITE, 0,
                                   FILE_CREATE, FILE_NON_DIRECTORY_FILE, error);
        if (!to.valid() || !writeAll(to.handle, bytes))
            return false;
    }
    return true;
}

// Replaces the existing file `place.name` by a temporary one beside it holding `bytes`, given
// the old file's attributes, creation time, DACL and streams first. Nothing, with nothing changed,
// where the file has other names or carries what a new file cannot be given, or the folder takes no
// new file.
std::optional<WriteResult> replaceAtomically(const Place &place, const Existing &existing,
                                             std::string_view bytes)
{
    if (existing.information.nNumberOfLinks != 1 || !existing.carriable)
        return std::nullopt;
    Temporary temporary =
            createTemporary(place.folder.handle, GENERIC_WRITE | READ_CONTROL | WRITE_DAC);
    if (!temporary.file.valid())
        return std::nullopt;
    if (!carryOver(existing, temporary) || !copyStreams(place, existing, temporary)) {
        discard(temporary);
        return std::nullopt;
    }
    const auto fail = [&](DWORD code) {
        discard(temporary);
        return std::optional(failed(WriteResult::Status::WriteFailed, code));
    };
    FILE_BASIC_INFO basic{};
    basic.CreationTime.LowPart = existing.information.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = LONG(existing.information.ftCreationTime.dwHighDateTime);
    basic.FileAttributes = keptAttributes(existing.information.dwFileAttributes);
    if (const DWORD error = fill(temporary, bytes, basic))
        return fail(error);
    // A file another program holds without letting it be replaced fails the save here, with
    // the system's word for that, before the rename is tried.
    DWORD error = ERROR_SUCCESS;
    Handle replaceable = openFrom(place.folder.handle, place.name, DELETE, shareAll, FILE_OPEN,
                                  FILE_OPEN_REPARSE_POINT, error);
    if (!replaceable.valid())
        return fail(error);
    replaceable.close(); // the system replaces no file that is open
    if (const DWORD renamed =
                renameInto(temporary.file.handle, place.folder.handle, place.name, true))
        return fail(renamed);
    return WriteResult{};
}

// Sets the end of `file` at `length`; growing it reserves the room on the disk.
bool setLength(HANDLE file, std::size_t length)
{
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(length);
    return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Writes `bytes` over the existing file `place.name`: everything it carries stays, and so do its
// other names. Its new length is reserved first, so that a full disk leaves the old file
// whole; success only once the bytes are on the disk.
WriteResult writeInPlace(const Place &place, std::string_view bytes, const Bound &bound)
{
    DWORD error = ERROR_SUCCESS;
    Handle file = openFrom(place.folder.handle, place.name, GENERIC_WRITE, FILE_SHARE_READ,
                           FILE_OPEN, FILE_NON_DIRECTORY_FILE, error);
    if (!file.valid())
        return failed(WriteResult::Status::CannotCreate, error);
    // The name may have turned into a link since it was looked at.
    if (!bound.admits(finalPath(file.handle)))
        return bound.refused();
    LARGE_INTEGER old;
    if (!GetFileSizeEx(file.handle, &old))
        return failed(WriteResult::Status::WriteFailed, GetLastError());
    if (LONGLONG(bytes.size()) > old.QuadPart && !setLength(file.handle, bytes.size())) {
        const DWORD code = GetLastError();
        setLength(file.handle, std::size_t(old.QuadPart)); // the old length, should it have moved
        return failed(WriteResult::Status::WriteFailed, code);
    }
    if (!SetFilePointerEx(file.handle, {}, nullptr, FILE_BEGIN) || !writeAll(file.handle, bytes)
        || !setLength(file.handle, bytes.size()) || !FlushFileBuffers(file.handle) || !file.close())
        return failed(WriteResult::Status::WriteFailed, GetLastError());
    return {};
}

// Writes `bytes` as the new file `place.name`, through a temporary file beside it given its
// name; a file that has come to stand there meanwhile stays.
WriteResult writeNewFile(const Place &place, std::string_view bytes)
{
    Temporary temporary = createTemporary(place.folder.handle, GENERIC_WRITE);
    if (!temporary.file.valid())
        return failed(WriteResult::Status::CannotCreate, temporary.error);
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    DWORD error = fill(temporary, bytes, basic);
    if (error == ERROR_SUCCESS)
        error = renameInto(temporary.file.handle, place.folder.handle, place.name, false);
    if (error != ERROR_SUCCESS) {
        discard(temporary);
        return failed(WriteResult::Status::WriteFailed, error);
    }
    return {};
}

// The existing file `place.name` opened to be looked into, its DACL too where that may be read.
Handle openToInspect(const Place &place, DWORD &error)
{
    Handle file = openFrom(place.folder.handle, place.name, FILE_READ_ATTRIBUTES | READ_CONTROL,
                           shareAll, FILE_OPEN, 0, error);
    if (!file.valid() && error == ERROR_ACCESS_DENIED)
        file = openFrom(place.folder.handle, place.name, FILE_READ_ATTRIBUTES, shareAll, FILE_OPEN,
                        0, error);
    return file;
}

// Writes `bytes` as the whole of the file `place.name` in its held folder, a link there followed
// to the file it names, which is written in its own folder (the link stays) while it stays
// within `bound`.
WriteResult save(Place place, std::string_view bytes, const Bound &bound)
{
    DWORD error = ERROR_SUCCESS;
    Handle file = openToInspect(place, error);
    if (!file.valid()) {
        if (error == ERROR_FILE_NOT_FOUND)
            return writeNewFile(place, bytes);
        return failed(WriteResult::Status::CannotCreate, error);
    }
    const std::wstring path = finalPath(file.handle);
    if (!bound.admits(path))
        return bound.refused();
    if (!path.empty()) {
        auto [folder, name] = splitPath(path);
        if (!sameNames(folder, finalPath(place.folder.handle))) { // a link to another folder
            place.folder = holdFolder(folder, error);
            if (!place.folder.valid())
                return failed(WriteResult::Status::CannotCreate, folderError(error));
            if (!bound.admits(finalPath(place.folder.handle)))
                return bound.refused();
        }
        place.name = std::move(name); // as the disk spells it
    }
    const Existing existing = inspect(file.handle);
    file.close(); // the system replaces no file that is open
    if (std::optional<WriteResult> refused = refusal(existing))
        return std::move(*refused);
    if (std::optional<WriteResult> replaced = replaceAtomically(place, existing, bytes))
        return std::move(*replaced);
    return writeInPlace(place, bytes, bound);
}

} // namespace

WriteResult writeFile(const std::string &name, std::string_view bytes)
{
    if (name.empty())
        return failed(WriteResult::Status::CannotCreate, ERROR_PATH_NOT_FOUND);
    auto [folder, file] = splitPath(resolvedTarget(wideName(name)));
    DWORD error = ERROR_SUCCESS;
    Place place{ holdFolder(folder, error), std::move(file) };
    if (!place.folder.valid())
        return failed(WriteResult::Status::CannotCreate, folderError(error));
    return save(std::move(place), bytes, Bound{});
}

Folder::Folder(const std::string &name) : m_name(name)
{
    // Held with others free to do as they like with it, as Explorer holds a folder it shows.
    const HANDLE folder = CreateFileW(wideName(name).c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        m_reason = win32::errorText(GetLastError());
        return;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        m_reason = win32::errorText(ERROR_DIRECTORY);
        CloseHandle(folder);
        return;
    }
    m_handle = std::bit_cast<std::intptr_t>(folder);
    m_resolved = win32::narrow(finalPath(folder));
}

void Folder::close()
{
    if (m_handle != closed)
        CloseHandle(handleOf(*this));
    m_handle = closed;
}

// The file is opened from the held folder's handle, links on the way followed; the path the
// system has for the opened file must lie below the held folder's.
std::optional<std::string> readFile(const Beneath &beneath, std::size_t maxBytes,
                                    std::string &reason, FileKind kinds, bool *outside)
{
    if (outside)
        *outside = false;
    if (!beneath.folder.isOpen()) {
        reason = beneath.folder.reason();
        return std::nullopt;
    }
    DWORD error = ERROR_SUCCESS;
    const Handle file = openFrom(handleOf(beneath.folder), backslashed(beneath.relative),
                                 GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY, error);
    if (!file.valid()) {
        reason = win32::errorText(error);
        return std::nullopt;
    }
    // The held folder's path from when it was opened stands until a file fails to lie below
    // it; only then is its path now asked, for a folder renamed since. Under Wine each question
    // is a round trip to its server and a look at every folder above.
    const std::wstring path = finalPath(file.handle);
    if (!leadsInside(path, wideName(beneath.folder.resolved()))
        && !leadsInside(path, finalPath(handleOf(beneath.folder)))) {
        if (outside)
            *outside = true;
        reason = leadsOutside(beneath.folder);
        return std::nullopt;
    }
    return win32::readOpened(file.handle, maxBytes, reason, kinds);
}

// The file's folder is opened from the held folder's handle and held, and must lie inside it;
// the new file is made and renamed there.
WriteResult writeFile(const Beneath &beneath, std::string_view bytes)
{
    if (!beneath.folder.isOpen())
        return { WriteResult::Status::CannotCreate, beneath.folder.reason() };
    const Bound bound{ &beneath.folder, finalPath(handleOf(beneath.folder)) };
    const std::wstring relative = backslashed(beneath.relative);
    const std::size_t slash = relative.find_last_of(L'\\');
    const std::wstring_view folder = slash == std::wstring::npos
            ? std::wstring_view()
            : std::wstring_view(relative).substr(0, slash);
    DWORD error = ERROR_SUCCESS;
    Place place{ openFrom(handleOf(beneath.folder), folder, heldAccess, shareHeld, FILE_OPEN,
                          FILE_DIRECTORY_FILE, error),
                 relative.substr(slash == std::wstring::npos ? 0 : slash + 1) };
    if (!place.folder.valid())
        return failed(WriteResult::Status::CannotCreate, folderError(error));
    const std::wstring path = finalPath(place.folder.handle);
    if (!bound.admits(path) || !isNamedBy(place.folder.handle, path))
        return bound.refused();
    return save(std::move(place), bytes, bound);
}

} // namespace platform
