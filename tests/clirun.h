#pragma once

// Running kelvane-sort in-process, and making the small trees of files its tests work on.

#include "cli/cli.h"
#include "tests/platformshell.h"
#include "tests/testfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// What a run of kelvane-sort gave.
struct Result
{
    ExitCode code;
    std::string out;
    std::string err;
};

// Runs kelvane-sort with `args` (without the program's name) on `input` as standard input.
inline Result sortCli(std::vector<std::string> args, const std::string &input = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    args.insert(args.begin(), "kelvane-sort");
    const ExitCode code = run(args, out, err, in);
    return { code, out.str(), err.str() };
}

// Writes `bytes` to the file `relative` below `root`, making the folders on the way.
inline void putFile(const std::string &root, const std::string &relative, std::string_view bytes)
{
    const std::filesystem::path path = toPath(root + "/" + relative);
    std::filesystem::create_directories(path.parent_path());
    if (!writeBytes(pathString(path), bytes))
        throw std::runtime_error("cannot write " + pathString(path));
}

// Makes `link` a symbolic link to the folder `target`; false where the system does not let
// this user make one (Windows without the privilege), so that a test can skip.
inline bool linkFolder(const std::string &target, const std::string &link)
{
    std::error_code error;
    std::filesystem::create_directory_symlink(toPath(target), toPath(link), error);
    return !error;
}

// What a run of the built program gave.
struct Finished
{
    int exitCode;
    std::string out;
};

// Runs the built program through the shell, standard input and output in files.
inline Finished runProgram(const std::vector<std::string> &args, const std::string &input = {})
{
    const TemporaryDir streams;
    const std::string in = streams.filePath("in"), out = streams.filePath("out");
    EXPECT_TRUE(writeBytes(in, input));
    std::string command = quoted(nativeFullPath(KELVANE_SORT_PROGRAM));
    for (const std::string &arg : args)
        command += " " + quoted(arg);
    command += " < " + quoted(in) + " > " + quoted(out);
    return { shell(command), fileBytes(out) };
}
