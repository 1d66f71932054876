#pragma once

// The few places where reading project files differs between Windows and the rest. Each is one
// function, so the portable code above never branches on the platform.

#include <QByteArray>
#include <QString>

namespace platform {

// Reads all of `fileName`, but no more than its first `maxBytes` bytes, while letting others
// read but not write it. On failure returns false and sets `reason` to the system's explanation.
bool readWholeFile(const QString &fileName, QByteArray &bytes, QString &reason, qsizetype maxBytes);

// The system's explanation for a file name that names nothing (the empty name).
QString noSuchFileReason();

// The system's explanation for a file the user may not write (a read-only file).
QString accessDeniedReason();

// The system's own ANSI code page as a codec name, or empty where the system has none (then
// the user's locale decides).
QString systemAnsiCodePage();

#ifdef Q_OS_WIN
// Windows converts its own ANSI code page itself, so that a file reads as every other program
// there reads it; named code pages and other systems go through the codecs.

// `bytes` decoded from the system's ANSI code page. Returns false, `text` untouched, when they
// hold bytes the page does not define.
bool decodeSystemAnsi(QByteArrayView bytes, QString &text);

// `text` encoded in the system's ANSI code page, no look-alike standing in for a character it
// lacks. Returns false, `bytes` untouched, when the page cannot hold `text`; `unencodable` is
// then the index of the first character to blame, or text.size() when no single one is.
bool encodeSystemAnsi(QStringView text, QByteArray &bytes, qsizetype &unencodable);
#endif

} // namespace platform
