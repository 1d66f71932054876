#include "platform.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <algorithm>
#include <limits>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

namespace {

// The system's text for `code`, without the line break FormatMessage ends it with and without
// a final period, so that it reads the same inside our sentence as strerror's text does.
QString windowsErrorText(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                   | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = length > 0 && buffer ? QString::fromWCharArray(buffer, int(length))
                                        : QStringLiteral("System error %1").arg(code);
    if (buffer)
        LocalFree(buffer);
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == u'.'))
        text.chop(1);
    return text;
}

} // namespace

bool readWholeFile(const QString &fileName, QByteArray &bytes, QString &reason)
{
    const QString native = QDir::toNativeSeparators(fileName);
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = windowsErrorText(GetLastError());
        return false;
    }
    struct Closer
    {
        HANDLE handle;
        ~Closer() { CloseHandle(handle); }
    } closer{ file };

    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        reason = windowsErrorText(GetLastError());
        return false;
    }
    if (size.QuadPart > LONGLONG(std::numeric_limits<qsizetype>::max() / 2)) {
        reason = windowsErrorText(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    QByteArray data(qsizetype(size.QuadPart), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        // ReadFile takes a DWORD count; read big files in pieces well below its limit.
        const DWORD want = DWORD(std::min<qsizetype>(data.size() - done, 1 << 30));
        DWORD got = 0;
        if (!ReadFile(file, data.data() + done, want, &got, nullptr)) {
            reason = windowsErrorText(GetLastError());
            return false;
        }
        if (got == 0)
            break; // the file shrank while we read it: keep what is there
        done += qsizetype(got);
    }
    data.truncate(done);
    bytes = std::move(data);
    return true;
}

QString noSuchFileReason()
{
    // What CreateFileW reports for an empty name.
    return windowsErrorText(ERROR_PATH_NOT_FOUND);
}

QString systemAnsiCodePage()
{
    switch (const UINT page = GetACP()) {
    case 932:
        return QStringLiteral("Shift_JIS");
    case 936:
        return QStringLiteral("GBK");
    case 949:
        return QStringLiteral("windows-949");
    case 950:
        return QStringLiteral("Big5");
    case CP_UTF8:
        return QStringLiteral("UTF-8");
    default:
        return QStringLiteral("windows-%1").arg(page);
    }
}

#else

bool readWholeFile(const QString &fileName, QByteArray &bytes, QString &reason)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = qt_error_string(errno);
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{ fd };

    struct stat info;
    if (::fstat(fd, &info) != 0) {
        reason = qt_error_string(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = qt_error_string(EISDIR);
        return false;
    }
    // The size is a hint only: devices and pipes report 0, and a file may grow while we read.
    QByteArray data(S_ISREG(info.st_mode) ? qsizetype(info.st_size) : 0, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        ssize_t got;
        if (done < data.size()) {
            got = ::read(fd, data.data() + done, std::size_t(data.size() - done));
        } else {
            // Beyond the expected end: look for more without growing the buffer in advance.
            char more[16 * 1024];
            got = ::read(fd, more, sizeof more);
            if (got > 0)
                data.append(more, qsizetype(got));
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = qt_error_string(errno);
            return false;
        }
        if (got == 0)
            break;
        done += qsizetype(got);
    }
    data.truncate(done);
    bytes = std::move(data);
    return true;
}

QString noSuchFileReason()
{
    return qt_error_string(ENOENT);
}

QString systemAnsiCodePage()
{
    return QString();
}

#endif

} // namespace platform
