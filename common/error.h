#pragma once

#include <exception>
#include <string>

// A failure that ends a command. Its text is what the user reads, in the words the message box
// or the command line shows, in UTF-8.
class Error : public std::exception
{
public:
    explicit Error(std::string message) : m_message(std::move(message)) { }

    const std::string &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
