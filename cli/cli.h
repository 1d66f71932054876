#pragma once

#include <QIODevice>
#include <QStringList>

// What kelvane-sort tells its caller. The values are part of its interface: scripts and CI
// test them.
enum class ExitCode {
    Ok = 0, // nothing to do, or every result written
    WouldChange = 1, // --check found files that would be rewritten
    Error = 2, // a file could not be read, sorted safely or written, or the arguments are wrong
};

// Runs kelvane-sort with `args` (the program's name first), writing results to `out` and
// messages to `err`; reads standard input from `in` (the process's own when null). Never exits
// the process.
ExitCode run(const QStringList &args, QIODevice &out, QIODevice &err, QIODevice *in = nullptr);
