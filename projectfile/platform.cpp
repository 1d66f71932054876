/*
 * Reads a file up to a byte limit, supplies the system's error texts and deals with its ANSI code
 * page, with one set of functions compiled for Windows and another for other systems. The Windows
 * set converts Qt types to standard strings, calls win32 and converts the answer back; the other
 * set uses POSIX calls and errno texts. Results are built in locals and handed to the caller only
 * on success. The functions share no state, so they can be called in any order.
 */
#include "platform.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#ifdef Q_OS_WIN
#include "win32platform.h"

#include <string>
#include <string_view>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

// The work is done in win32platform, in Win32 terms; here the text only changes its type.

namespace {

// Copies nothing: the cast works because wchar_t is 16 bits on Windows, as QChar is. The view is
// valid only while the text behind it lives.
std::wstring_view wideView(QStringView text)
{
    return { reinterpret_cast<const wchar_t *>(text.utf16()), std::size_t(text.size()) };
}

} // namespace

bool readWholeFile(const QString &fileName, QByteArray &bytes, QString &reason, qsizetype maxBytes)
{
    std::string data;
    std::wstring why;
    // A negative limit is raised to 0 first, since converting it to size_t would turn it into a
    // huge one.
    if (!win32::readWholeFile(QDir::toNativeSeparators(fileName).toStdWString(), data, why,
                              std::size_t(std::max<qsizetype>(maxBytes, 0)))) {
        reason = QString::fromStdWString(why);
        return false;
    }
    bytes = QByteArray(data.data(), qsizetype(data.size()));
    return true;
}

QString noSuchFileReason()
{
    // What CreateFileW reports for an empty name.
    return QString::fromStdWString(win32::errorText(ERROR_PATH_NOT_FOUND));
}

QString accessDeniedReason()
{
    return QString::fromStdWString(win32::errorText(ERROR_ACCESS_DENIED));
}

QString systemAnsiCodePage()
{
    switch (const unsigned page = win32::ansiCodePage()) {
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

bool decodeSystemAnsi(QByteArrayView bytes, QString &text)
{
    std::wstring wide;
    if (!win32::decodeAnsi(std::string_view(bytes.data(), std::size_t(bytes.size())), wide))
        return false;
    text = QString::fromStdWString(wide);
    return true;
}

bool encodeSystemAnsi(QStringView text, QByteArray &bytes, qsizetype &unencodable)
{
    std::string narrow;
    std::size_t index = 0;
    if (!win32::encodeAnsi(wideView(text), narrow, index)) {
        // Both sides count UTF-16 units, so the index needs no translation.
        unencodable = qsizetype(index);
        return false;
    }
    bytes = QByteArray(narrow.data(), qsizetype(narrow.size()));
    return true;
}

#else

bool readWholeFile(const QString &fileName, QByteArray &bytes, QString &reason, qsizetype maxBytes)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = qt_error_string(errno);
        return false;
    }
    // Closes the descriptor on every return below. The error texts are taken from errno before it
    // runs, as close may change errno.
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
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) {
        reason = qt_error_string(EISDIR);
        return false;
    }
    // The size is a hint only: devices and pipes report 0, and a file may grow while we read.
    QByteArray data(S_ISREG(info.st_mode) ? qsizetype(std::min<off_t>(info.st_size, maxBytes)) : 0,
                    Qt::Uninitialized);
    // Bytes read so far, never more than data.size(). With a size of 40 and a limit of 100, the
    // first branch fills the 40 bytes, then the second asks for at most 60 more until a read
    // returns 0.
    qsizetype done = 0;
    while (done < maxBytes) {
        ssize_t got;
        if (done < data.size()) {
            got = ::read(fd, data.data() + done, std::size_t(data.size() - done));
        } else {
            // Beyond the expected end: look for more without growing the buffer in advance.
            char more[16 * 1024];
            got = ::read(fd, more, std::size_t(std::min<qsizetype>(sizeof more, maxBytes - done)));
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
    // If the file shrank, this cuts off the uninitialized tail.
    data.truncate(done);
    bytes = std::move(data);
    return true;
}

QString noSuchFileReason()
{
    return qt_error_string(ENOENT);
}

QString accessDeniedReason()
{
    return qt_error_string(EACCES);
}

QString systemAnsiCodePage()
{
    return QString();
}

#endif

} // namespace platform
