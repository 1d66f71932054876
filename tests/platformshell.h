#pragma once

// The shell the tests run the built program through: cmd on Windows, a POSIX shell elsewhere.
// Its quoting and its exit status are the one thing about it that differs.

#include "tests/testfiles.h"

#include <cstdlib>
#include <string>

#ifdef _WIN32
inline std::string quoted(const std::string &arg)
{
    return '"' + arg + '"';
}
// The exit status of a shell command.
inline int shell(const std::string &command)
{
    return std::system(('"' + command + '"').c_str());
}
#else
#include <sys/wait.h>
inline std::string quoted(const std::string &arg)
{
    return "'" + replaced(arg, "'", "'\\''") + "'";
}
// The exit status of a shell command.
inline int shell(const std::string &command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif
