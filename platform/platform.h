#pragma once

// What the program needs of the system, behind one seam: converting the ANSI code pages, the
// user's upper case, the disk, and the executable's own version. platform_win32.cpp answers on
// Windows through Win32, platform_posix.cpp everywhere else through POSIX and the C library;
// the code above never branches on the platform.
//
// File names are byte strings: UTF-8 on Windows (converted to the system's UTF-16 here), the
// system's own bytes elsewhere. Reasons and messages are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

// ---- Code pages ----------------------------------------------------------------------------

// The system's own ANSI code page (GetACP on Windows); 0 where the system has none, and the
// user's locale decides (localeName()).
unsigned systemAnsiCodePage();

// The user's locale as a tag: language, then an optional script and region ("ru_RU",
// "sr_Latn_RS", "zh-Hant-TW"; "C" for none).
std::string localeName();

// Whether code page `page` (a Windows code page number) can be converted here.
bool hasCodePage(unsigned page);

// `bytes` decoded from code page `page` exactly as Windows decodes them: a value from 0x80 to
// 0x9F that a single-byte page leaves undefined is the C1 control of the same value, and the
// double-byte pages read 0x80 alone (932, 949) and their user-defined cells (private use
// characters) as Windows does. Nothing when the bytes hold a sequence the page does not define
// (a few values of 874, 1253, 1255 and 1257, a double-byte page's invalid pair), or the page is
// unknown.
std::optional<std::u16string> decodeCodePage(unsigned page, std::string_view bytes);

// `text` encoded in code page `page`, with no look-alike standing in for a character the page
// lacks. On failure nothing, and `unencodable` is the index (in UTF-16 code units) of the first
// character to blame, or text.size() when no single character is.
std::optional<std::string> encodeCodePage(unsigned page, std::u16string_view text,
                                          std::size_t &unencodable);

// ---- Text ------------------------------------------------------------------------------------

// `text` in upper case by the user's locale: LCMapStringEx on Windows, towupper_l with the
// user's LC_CTYPE elsewhere. Each character maps to one character of the same length, so
// indices keep their meaning. A surrogate pair is mapped as the one character it encodes where
// the system knows its upper case (Deseret, Osage, Adlam ...), and a lone surrogate stays as it
// is.
std::u16string upperCase(std::u16string_view text);

// ---- The disk --------------------------------------------------------------------------------

// `name` as the messages show it: a full path with the platform's separators; the empty name
// stays empty.
std::string fullPath(const std::string &name);

// The length of the longest path, in the units of the system's own path strings, that the
// system opens the same way whether it is given whole or relative to the current folder: a
// longer one given whole is refused (PATH_MAX, MAX_PATH), while it may still be reached
// relative to a folder nearer to it.
std::size_t longestPath();

// Whether `name` stands for something that exists, following links, and is not a folder.
bool isFile(const std::string &name);

// Whether `a` and `b` name one and the same existing file, compared as the system compares
// names: after following links, and on Windows without regard to letter case (the device and
// inode on POSIX, the volume and file index on Windows, so that hard links are one file too).
// False when either names nothing.
bool sameFile(const std::string &a, const std::string &b);

// What the system reports of a file at one moment: which file it is (the device and inode on
// POSIX, the volume and file index on Windows), its size and its last-write time. Two stamps of
// one name differ when the file was written or replaced in between, but for a write that keeps
// the size within the time's resolution (2 s on FAT, 100 ns on NTFS, 1 ns on most Linux file
// systems).
struct FileStamp
{
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::int64_t lastWrite = 0; // in the system's own units
    bool operator==(const FileStamp &) const = default;
};

// The stamp of the file `name` stands for, following links; nothing when it names nothing the
// system can look into.
std::optional<FileStamp> fileStamp(const std::string &name);

// The size of the regular file `name` stands for, following links; nothing for anything else,
// or when it cannot be told.
std::optional<std::uint64_t> fileSize(const std::string &name);

// Whether nobody may write the file `name` stands for, following links: the read-only attribute
// on Windows, no write permission for anyone on POSIX.
bool isReadOnly(const std::string &name);

// What a name stands for.
enum class NodeKind {
    Missing, // nothing, or a link that leads nowhere
    File, // a regular file
    Folder,
    Other, // a FIFO, a device, a socket
};

// A name in a folder, as the folder's listing gives it.
struct FolderEntry
{
    std::string name;
    NodeKind kind = NodeKind::Missing; // of what it names, a link followed
    bool isLink = false; // a symbolic link, or on Windows any name-surrogate reparse point
};

// The names in `folder` but "." and "..", in no particular order, each with its kind. The kind
// comes with the listing itself (readdir's d_type, FindFirstFileExW's attributes), so that a
// name costs no call of its own; only a link, and a name whose kind the listing leaves open,
// are looked at once more, to follow the link. Nothing, with `error` set, when the folder
// cannot be read.
std::optional<std::vector<FolderEntry>> listFolder(const std::string &folder,
                                                   std::error_code &error);

// What `name` stands for, links followed.
NodeKind kindOf(const std::string &name);

// `name` made absolute, with every link and every "." and ".." followed; nothing when it leads
// nowhere.
std::optional<std::string> resolvedPath(const std::string &name);

// What readFile takes.
enum class FileKind {
    Regular, // a regular file only; opening never waits (a FIFO without a writer is refused)
    Any, // whatever can be read to its end, a pipe such as bash's <(...) included
};

// The reason readFile and writeFile give for a name that stands for something other than a
// regular file or a folder: a FIFO, a device, a socket.
inline constexpr std::string_view notARegularFile = "Not a regular file";

// Reads all of `name`, but no more than its first `maxBytes` bytes, while letting others read
// but not write it. Only a regular file unless `kinds` says otherwise. On failure nothing, and
// `reason` is the system's explanation. With `stamp`, it is set to the stamp of the file read,
// taken from the handle the bytes come from before they are read (nothing for a pipe or a
// device).
std::optional<std::string> readFile(const std::string &name, std::size_t maxBytes,
                                    std::string &reason, FileKind kinds = FileKind::Regular,
                                    std::optional<FileStamp> *stamp = nullptr);

// How writeFile ended.
struct WriteResult
{
    enum class Status {
        Written,
        CannotCreate, // the file may not be written, or cannot be created; see `reason`
        WriteFailed, // writing, flushing or replacing failed: the old file is as it was
    };
    Status status = Status::Written;
    std::string reason; // the system's explanation, without a final period
};

// Writes `bytes` as the whole of the file `name`. On a failure it reports (a full disk, a
// refusal) the file keeps all of its old bytes; a kill during the atomic replace below leaves
// all of the old bytes or all of the new ones, during the in-place write the new bytes' first
// part over the old ones. A symbolic link is followed: it stays, and the file it names is
// written.
//
// Where the new file can carry everything the old one has (its owner and group, its mode, its
// ACL and extended attributes on Linux, its attributes, security and streams on Windows; one
// name only), a hidden temporary sibling named after the program is written, flushed to the
// disk and renamed over the file. Otherwise (a file of someone else's, a file with more than
// one name, a folder that takes no new file, a file bind-mounted on its own) the file is
// written in place: its new length is reserved on the disk first, and not a byte is written
// unless that succeeds. A file without any write permission is refused, whoever asks, and so
// is anything that is not a regular file.
WriteResult writeFile(const std::string &name, std::string_view bytes);

// ---- Below a folder --------------------------------------------------------------------------

// A folder held open from the moment it is named, so that the names below it are looked up
// from the folder itself, not from its path again: whatever is renamed or linked in the tree
// while it is held, a name below it leads to nothing outside it. A link below it is followed
// while what it leads to stays inside.
class Folder
{
public:
    Folder() = default;
    // Opens the folder `name` (links followed); see isOpen().
    explicit Folder(const std::string &name);
    Folder(Folder &&other) noexcept
        : m_handle(std::exchange(other.m_handle, closed)), m_name(std::move(other.m_name)),
          m_resolved(std::move(other.m_resolved)), m_reason(std::move(other.m_reason))
    { }
    Folder &operator=(Folder &&other) noexcept
    {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, closed);
            m_name = std::move(other.m_name);
            m_resolved = std::move(other.m_resolved);
            m_reason = std::move(other.m_reason);
        }
        return *this;
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    ~Folder() { close(); }

    bool isOpen() const { return m_handle != closed; }
    // Why it could not be opened; empty when it is open.
    const std::string &reason() const { return m_reason; }
    // The folder as its name was given, and as the system resolved it when it was opened.
    const std::string &name() const { return m_name; }
    const std::string &resolved() const { return m_resolved; }
    std::intptr_t handle() const { return m_handle; }

private:
    static constexpr std::intptr_t closed = -1;
    void close();

    std::intptr_t m_handle = closed;
    std::string m_name;
    std::string m_resolved;
    std::string m_reason;
};

// A file below a held folder: its path from there, "/" between its parts.
struct Beneath
{
    const Folder &folder;
    std::string relative;
};

// The reason readFile and writeFile give for a name below a folder that leads outside it: a
// link to elsewhere, or a folder on the way replaced by one.
inline std::string leadsOutside(const Folder &folder)
{
    return "It leads outside the folder \"" + fullPath(folder.name()) + "\"";
}

// readFile for the file below `beneath.folder`; `outside`, when given, is set to whether it
// failed because the name leads outside the folder.
std::optional<std::string> readFile(const Beneath &beneath, std::size_t maxBytes,
                                    std::string &reason, FileKind kinds = FileKind::Regular,
                                    bool *outside = nullptr);

// writeFile for the file below `beneath.folder`: the temporary file is made and renamed in the
// folder that holds the file, reached from the held folder, and a link is followed only while
// it stays inside.
WriteResult writeFile(const Beneath &beneath, std::string_view bytes);

// ---- XML -------------------------------------------------------------------------------------

// An element of an XML document. Names are local: a namespace prefix is dropped.
struct XmlElement
{
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes; // name, value
    std::u16string text; // the character data directly inside it
    std::size_t line = 0; // 1-based: the line its start tag begins on
};

// The elements of the XML document `bytes` whose local names are among `kept` (every element
// when it is empty), in document order: expat reads it here, XmlLite on Windows, but for a plain
// document, which is read without a parser as the parser would read it. The others are
// read but not kept, so that a large document costs little more than its bytes. Line breaks are
// counted as XML reads them (CR LF, LF and a lone CR each one). A document type declaration is
// refused, so that no entity expands and nothing outside the document is read. On failure
// nothing, and `reason` names the line and what is wrong there.
std::optional<std::vector<XmlElement>>
readXmlElements(std::string_view bytes, std::string &reason,
                const std::vector<std::u16string> &kept = {});

// The same, read by the parser alone, without the shortcut readXmlElements takes through a
// plain document (UTF-8, names in ASCII, no character references, no namespaces: what the
// IDE writes).
std::optional<std::vector<XmlElement>>
parseXmlElements(std::string_view bytes, std::string &reason,
                 const std::vector<std::u16string> &kept = {});

// Whether an element named `name` is among `kept`, as readXmlElements keeps them.
inline bool isKeptElement(std::u16string_view name, const std::vector<std::u16string> &kept)
{
    if (kept.empty())
        return true;
    for (const std::u16string &k : kept) {
        if (k == name)
            return true;
    }
    return false;
}

// ---- The process -----------------------------------------------------------------------------

// How the memory prepareMemory makes ready will be written.
enum class MemoryUse {
    AsTheWorkGoes, // bit by bit, maybe not all of it: pages come as they are first written
    AllAtOnce, // all of it, right away: it is faulted in ahead, with one call
};

// Tells the platform that the process is about to write about `bytes` of fresh memory, so that
// it can make that cheap. On Linux the C library's heap is grown once to hold it and keeps what
// is freed (so that one step reuses what the step before freed); the blocks that follow start on
// a huge page boundary, with huge pages asked for where the system grants them, and memory used
// all at once is faulted in with one call instead of a page fault per page. Nothing for small
// amounts, and nothing elsewhere.
void prepareMemory(std::size_t bytes, MemoryUse use);

// Whether prepareMemory does anything here: a caller that would ask the disk how much memory a
// file needs asks only then, so that the question costs nothing where the answer goes unused.
bool preparesMemory();

// The command line as byte strings (argv elsewhere; on Windows the UTF-16 command line in
// UTF-8, so that any file name comes through).
std::vector<std::string> commandLine(int argc, char *argv[]);

// Makes the standard streams safe to write whole files to: on Windows input and output carry
// bytes unchanged (the C runtime would otherwise turn LF into CR LF and stop reading at a
// Ctrl-Z); elsewhere a closed standard stream is held open on nothing, so that no file the
// program opens can take its number and receive what was meant for the stream, and writing to
// it still fails.
void prepareStandardStreams();

// The "FileVersion" the running executable's version resource carries ("0.0.0.0" when it has
// none) on Windows; nothing elsewhere, where executables carry no version.
std::optional<std::u16string> executableVersion();

// ---- The terminal ---------------------------------------------------------------------------

// Whether standard input is a terminal, where a person would type the input, rather than a
// file or a pipe.
bool standardInputIsTerminal();

// Whether standard output is a terminal (on Windows a console), where a person reads characters,
// rather than a file or a pipe that keeps bytes.
bool standardOutputIsTerminal();

} // namespace platform
