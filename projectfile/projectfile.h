#pragma once

#include "common/capacity.h"
#include "common/linebreaks.h"
#include "common/projecttext.h"
#include "platform/platform.h"

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// The encodings a project file is read in and written back in.
enum class TextEncoding {
    Utf8, // marked EF BB BF
    Utf16LE, // marked FF FE
    Utf16BE, // marked FE FF
    Ansi, // no mark: the ANSI code page
};

// Whether `encoding` holds each code unit in two bytes.
constexpr bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// A project file's text as loaded.
struct LoadedText
{
    TextEncoding encoding = TextEncoding::Ansi; // found from the byte-order mark
    linebreaks::Style breaks = linebreaks::Style::None; // the breaks the file holds
    std::u16string text; // every break made CR LF
};

// File names and code page names are byte strings as platform.h describes them; messages are
// UTF-8.

// ---- Pure functions on memory -------------------------------------------------------------

// The encoding announced by the byte-order mark at the start of `bytes`; Ansi without one.
TextEncoding detectEncoding(std::string_view bytes);

// The byte-order mark written for `encoding`; empty for Ansi.
std::string_view byteOrderMark(TextEncoding encoding);

// The load pipeline, which the window and kelvane-sort both use: the encoding of `bytes`
// from its mark, the line breaks they hold, and their text, decoded, with every break made
// CR LF. The size is judged first: a text of more than `capacity` code units cannot fit and is
// refused as too large (Error::tooLarge) whatever else is wrong with it. Bytes that are not
// valid UTF-8 in a UTF-8 file, that the code page does not define in an ANSI file, or an odd
// byte at the end of a UTF-16 file throw Error::noMapping, with the line they lie on where it
// can be told. `ansiCodePage` names the code page used for Ansi; empty means the system's.
LoadedText loadProjectText(std::string_view bytes, const std::string &ansiCodePage = {},
                           std::ptrdiff_t capacity = MemoCapacity);

// The bytes a project is saved as, by the window and kelvane-sort alike: the mark of
// `encoding`, then `text`'s lines joined with the break `breaks` writes (linebreaks::breakOf),
// encoded line by line so that a large project is written without a joined copy of its text.
// Throws Error naming the character (U+XXXX) and its 1-based line when the encoding cannot hold
// it.
std::string encodeProjectText(const ProjectText &text, linebreaks::Style breaks,
                              TextEncoding encoding, const std::string &ansiCodePage = {});

// `text`'s lines joined with `lineBreak`.
std::u16string joinedLines(const ProjectText &text, std::u16string_view lineBreak);

// The system's ANSI code page as a name ("windows-1251", ...). On Windows the system's own;
// elsewhere the one Windows would use for the user's locale.
std::string ansiCodePageName();

// The ANSI code page Windows uses for the language (and script) of `locale`, a tag such as
// "ru_RU", "sr_Latn_RS", "sr_RS@latin" or "zh-Hant": "windows-1251" for Russian, "Shift_JIS"
// for Japanese, ..., "windows-1252" for every language not listed.
std::string ansiCodePageForLocale(std::string_view locale);

// Whether `codePage` names a code page this system converts: "windows-NNNN", "cpNNNN" or the
// bare number of a Windows ANSI code page (874, 932, 936, 949, 950, 1250 to 1258), "Shift_JIS",
// "GBK", "Big5" or "UTF-8", in any letter case. The empty name stands for the system's page.
bool isKnownCodePage(const std::string &codePage);

// ---- The disk --------------------------------------------------------------------------------

// The most bytes read of a project file or of standard input. A file holding this many is
// refused for its size however long it is (loadProjectText at MemoCapacity), so reading stops
// here, and a huge file or an endless device costs bounded memory instead of all there is.
inline constexpr std::size_t readLimit = 3 * std::size_t(MemoCapacity) + 6;

// All bytes of `fileName`, read while others may read but not write it; only a regular file,
// opened without waiting, unless `kinds` takes anything (a pipe). Of a file far beyond
// MemoCapacity only as many bytes as make loadProjectText refuse it. Throws
// Error("Cannot open file \"<full path>\". <reason>"). With `stamp`, it is set to the stamp of
// the file the bytes come from (platform::readFile). With `beneath`, the file a walk found as
// `fileName` is read through the folder it holds open (and no stamp is taken).
std::string readProjectFile(const std::string &fileName,
                            platform::FileKind kinds = platform::FileKind::Regular,
                            std::optional<platform::FileStamp> *stamp = nullptr,
                            const platform::Beneath *beneath = nullptr);

// All bytes of `in`, read in bounded steps, and no more than readProjectFile reads of a file.
// Throws Error("Cannot read standard input") when reading fails.
std::string readProjectInput(std::istream &in);

// Writes `bytes` as the whole of `fileName` (platform::writeFile): on failure the old file
// stays as it was, and a new file is not left behind. Throws
// Error("Cannot create file \"<full path>\". <reason>") when the file may not be written or
// cannot be created, Error("Stream write error. <reason>") when writing fails. With `beneath`,
// the file a walk found as `fileName` is written through the folder it holds open.
void writeProjectFile(const std::string &fileName, std::string_view bytes,
                      const platform::Beneath *beneath = nullptr);

// Reads `fileName` (readProjectFile) and loads its bytes (loadProjectText). Nothing is
// returned when either fails, so a caller keeps what it had, the encoding included; `stamp`,
// when given, is set to the stamp of the file read only when both succeed.
LoadedText loadProjectFile(const std::string &fileName, const std::string &ansiCodePage = {},
                           std::ptrdiff_t capacity = MemoCapacity,
                           std::optional<platform::FileStamp> *stamp = nullptr);

// Writes `text` as encodeProjectText makes it to `fileName` (writeProjectFile). Nothing is
// written when the encoding cannot hold the text.
void saveProjectFile(const std::string &fileName, const ProjectText &text, linebreaks::Style breaks,
                     TextEncoding encoding, const std::string &ansiCodePage = {});
