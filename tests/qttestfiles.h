#pragma once

// Small helpers the window's tests use for files on disk and thrown errors, in Qt terms.

#include "common/error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// All bytes of a file, or a marker that cannot be mistaken for a file's content.
inline QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Replaces a file's content; false when any of it could not be written.
[[nodiscard]] inline bool writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// A name as the messages show it: a full path with the platform's separators.
inline QString nativeFullPath(const QString &name)
{
    return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}

// The message an Error carries, or a note that none was thrown.
template<typename F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        return QString::fromStdString(e.message());
    }
    return QStringLiteral("(no error)");
}
