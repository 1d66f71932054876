#pragma once

#include "filehistory.h"

#include <QByteArray>
#include <QString>

// The encodings a project file is read in and written back in.
enum class TextEncoding {
    Utf8, // marked EF BB BF
    Utf16LE, // marked FF FE
    Utf16BE, // marked FE FF
    Ansi, // no mark: the ANSI code page
};

// ---- Pure functions on memory -------------------------------------------------------------

// The encoding announced by the byte-order mark at the start of `bytes`; Ansi without one.
TextEncoding detectEncoding(const QByteArray &bytes);

// `bytes` (mark included) decoded in `encoding`, every lone CR and lone LF made CR LF.
// Throws Error("No mapping for the Unicode character exists in the target multi-byte code page")
// for bytes that are not valid UTF-8 in a UTF-8 file. `ansiCodePage` names the code page used for
// Ansi; empty means the system's (ansiCodePageName()).
QString decodeProjectText(const QByteArray &bytes, TextEncoding encoding,
                          const QString &ansiCodePage = QString());

// The mark of `encoding` followed by `text` in it, exactly as held. Throws Error naming the
// character (U+XXXX) and its line when the ANSI code page cannot hold it.
QByteArray encodeProjectText(const QString &text, TextEncoding encoding,
                             const QString &ansiCodePage = QString());

// The system's ANSI code page as a name the codecs know ("windows-1251", ...).
QString ansiCodePageName();

// ---- The disk --------------------------------------------------------------------------------

// All bytes of `fileName`. Throws Error("Cannot open file \"<full path>\". <reason>").
QByteArray readProjectFile(const QString &fileName);

// Replaces `fileName` by `bytes` atomically: on failure the old file stays as it was. Throws
// Error("Cannot create file \"<full path>\". <reason>") or Error("Stream write error").
void writeProjectFile(const QString &fileName, const QByteArray &bytes);

// Reads and decodes a project file. `encoding` is set as soon as the bytes are read, before
// decoding, so it holds the file's encoding even when decoding then fails.
QString loadProjectFile(const QString &fileName, TextEncoding &encoding,
                        const QString &ansiCodePage = QString());

// Encodes `text` in `encoding` and writes it to `fileName` atomically.
void saveProjectFile(const QString &fileName, const QString &text, TextEncoding encoding,
                     const QString &ansiCodePage = QString());

// Adds `name` to the end of `history` unless an entry equals it without regard to case, then
// drops the oldest entries beyond FileHistory::DropDownCount.
void UpdateFileHistory(FileHistory &history, const QString &name);
