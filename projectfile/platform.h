#pragma once

// The few places where reading project files differs between Windows and the rest. Each is one
// function, so the portable code above never branches on the platform.

#include <QByteArray>
#include <QString>

namespace platform {

// Reads all of `fileName` while letting others read but not write it. On failure returns false
// and sets `reason` to the system's explanation.
bool readWholeFile(const QString &fileName, QByteArray &bytes, QString &reason);

// The system's explanation for a file name that names nothing (the empty name).
QString noSuchFileReason();

// The system's own ANSI code page as a codec name, or empty where the system has none (then
// the user's locale decides).
QString systemAnsiCodePage();

} // namespace platform
