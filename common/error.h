#pragma once

#include <cstddef>
#include <exception>
#include <string>

// What went wrong, for the code that must react to it; the message is for people.
enum class ErrorKind {
    Other,
    CannotOpen, // the file could not be opened or read
    NoMapping, // the bytes are not text in the file's encoding
    TooLarge, // the text is longer than the editor takes
    UnknownCodePage, // the code page named is none the system converts
    Unencodable, // the text holds a character the file's encoding cannot
    CannotCreate, // the file may not be written or cannot be created
    WriteFailed, // writing failed: the old file is as it was
};

// A failure that ends a command. Its text is what the user reads, in the words the message box
// shows, in UTF-8; kelvane-sort puts the file, and the line where there is one, in front.
class Error : public std::exception
{
public:
    explicit Error(std::string message) : Error(ErrorKind::Other, std::move(message)) { }
    Error(ErrorKind kind, std::string message, std::ptrdiff_t line = 0)
        : m_kind(kind), m_message(std::move(message)), m_line(line)
    { }

    // The failures whose words are fixed, each written here once.
    static Error noMapping(std::ptrdiff_t line = 0)
    {
        return Error(ErrorKind::NoMapping,
                     "No mapping for the Unicode character exists in the target multi-byte code "
                     "page",
                     line);
    }
    static Error tooLarge() { return Error(ErrorKind::TooLarge, "Text exceeds memo capacity"); }
    // `fullPath` is the file's full path with native separators; `reason` the system's words.
    static Error cannotOpen(const std::string &fullPath, const std::string &reason)
    {
        return Error(ErrorKind::CannotOpen, "Cannot open file \"" + fullPath + "\". " + reason);
    }
    static Error cannotCreate(const std::string &fullPath, const std::string &reason)
    {
        return Error(ErrorKind::CannotCreate, "Cannot create file \"" + fullPath + "\". " + reason);
    }
    static Error writeFailed(const std::string &reason)
    {
        return Error(ErrorKind::WriteFailed, "Stream write error. " + reason);
    }

    ErrorKind kind() const noexcept { return m_kind; }
    const std::string &message() const noexcept { return m_message; }
    // The 1-based line of the text the failure lies on; 0 where it lies on none.
    std::ptrdiff_t line() const noexcept { return m_line; }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    ErrorKind m_kind;
    std::string m_message;
    std::ptrdiff_t m_line;
};
