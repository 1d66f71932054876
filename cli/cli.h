#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Which standard streams are a terminal (a console on Windows) rather than a file or a pipe.
struct Terminals
{
    bool in = false; // a person types the input
    bool out = false; // a person reads the output as characters
};

// What kelvane-sort tells its caller. The values are part of its interface: scripts and CI
// test them.
enum class ExitCode {
    Ok = 0, // nothing to do, or every result written
    WouldChange = 1, // --check found files that would be rewritten
    Error = 2, // a file could not be read, sorted safely or written, or the arguments are wrong
};

// Runs kelvane-sort with `args` (the program's name first; UTF-8 texts, file names as
// platform.h describes them), writing results to `out` and messages to `err`, both taken as
// bytes; reads standard input from `in`. `terminals` says which of them a person types into or
// reads. Never exits the process.
ExitCode run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
             std::istream &in, Terminals terminals = {});
