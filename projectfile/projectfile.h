#pragma once

#include "capacity.h"
#include "filehistory.h"
#include "projecttext.h"

#include <cstddef>
#include <string>
#include <string_view>

// The encodings a project file is read in and written back in.
enum class TextEncoding {
    Utf8, // marked EF BB BF
    Utf16LE, // marked FF FE
    Utf16BE, // marked FE FF
    Ansi, // no mark: the ANSI code page
};

// File names and code page names are byte strings as platform.h describes them; messages are
// UTF-8.

// ---- Pure functions on memory -------------------------------------------------------------

// The encoding announced by the byte-order mark at the start of `bytes`; Ansi without one.
TextEncoding detectEncoding(std::string_view bytes);

// The byte-order mark written for `encoding`; empty for Ansi.
std::string_view byteOrderMark(TextEncoding encoding);

// `bytes` decoded in `encoding` (a leading mark of that encoding is skipped), every lone CR and
// lone LF made CR LF. Throws Error("No mapping for the Unicode character exists in the target
// multi-byte code page") for bytes that are not valid UTF-8 in a UTF-8 file, bytes the code
// page does not define in an ANSI file, or an odd byte at the end of a UTF-16 file, and Error("Text
// exceeds memo capacity") for a text longer than MemoCapacity. `ansiCodePage` names the code page
// used for Ansi; empty means the system's.
std::u16string decodeProjectText(std::string_view bytes, TextEncoding encoding,
                                 const std::string &ansiCodePage = {});

// The mark of `encoding` followed by `text` in it, exactly as held. Throws Error naming the
// character (U+XXXX) and its 1-based line when the encoding cannot hold it.
std::string encodeProjectText(std::u16string_view text, TextEncoding encoding,
                              const std::string &ansiCodePage = {});

// The same for the whole of `text` (its lines joined with CR LF), written piece by piece
// without joining them first.
std::string encodeProjectText(const ProjectText &text, TextEncoding encoding,
                              const std::string &ansiCodePage = {});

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

// All bytes of `fileName`, read while others may read but not write it. Of a file far beyond
// MemoCapacity only as many bytes as make decodeProjectText refuse it. Throws
// Error("Cannot open file \"<full path>\". <reason>").
std::string readProjectFile(const std::string &fileName);

// Replaces `fileName` by `bytes` atomically: on failure the old file stays as it was, and a new
// file is not left behind; an existing file keeps its permissions (platform::writeFile). Throws
// Error("Cannot create file \"<full path>\". <reason>") when neither the file nor its temporary
// sibling can be created, Error("Stream write error") when writing or committing fails.
void writeProjectFile(const std::string &fileName, std::string_view bytes);

// Reads and decodes a project file. `encoding` is set as soon as the bytes are read, before
// decoding, so it holds the file's encoding even when decoding then fails; it is left alone
// when the file cannot be read.
std::u16string loadProjectFile(const std::string &fileName, TextEncoding &encoding,
                               const std::string &ansiCodePage = {});

// Encodes `text` in `encoding` and writes it to `fileName` atomically. Nothing is written when
// the encoding cannot hold the text.
void saveProjectFile(const std::string &fileName, std::u16string_view text, TextEncoding encoding,
                     const std::string &ansiCodePage = {});

// Adds `name` to the end of `history` unless an entry equals it without regard to case, then
// drops the oldest entries beyond FileHistory::DropDownCount.
void UpdateFileHistory(FileHistory &history, std::u16string name);
