#pragma once

#include "cli/findingformat.h"

#include <string>
#include <string_view>
#include <vector>

// The name kelvane-sort speaks of itself by, whatever its binary is called.
inline constexpr std::string_view programName = "kelvane-sort";

// What kelvane-sort does with each file.
enum class Mode {
    Print, // the result to standard output
    InPlace, // -i: the result over the file
    Check, // --check: write nothing; list the files that would change
    Diff, // --diff: write nothing; show what would change
    CheckAndDiff, // --check --diff: both
    Lint, // --lint: report broken unit paths and a .dproj that disagrees
};

// Whether `mode` lists the files that would change, and exits with 1 when there are any.
constexpr bool listsChanges(Mode mode)
{
    return mode == Mode::Check || mode == Mode::CheckAndDiff;
}

// Whether `mode` shows what would change as a diff.
constexpr bool showsDiff(Mode mode)
{
    return mode == Mode::Diff || mode == Mode::CheckAndDiff;
}

// The command line, understood. Texts are UTF-8; file names are as platform.h describes them.
struct Arguments
{
    enum class Action {
        Sort, // go through `files`
        Show, // print `text` (the help or the version) to standard output and succeed
        Fail, // print `text` (the error) to standard error and fail
    };

    Action action = Action::Fail;
    std::string text; // for Show and Fail: whole lines, each ending in '\n'
    Mode mode = Mode::Print;
    bool lintCase = false; // --lint=case: a path whose letter case differs from the disk's
    bool fixPaths = false; // --fix-paths: unit paths fixed as lint finds them, before the sort
    FindingFormat format = FindingFormat::Text; // how --lint and --check write what they find
    bool verbose = false; // notes on what lint could not check
    bool keepLineBreaks = false; // a file with LF breaks throughout keeps them
    bool quiet = false; // no notes and no "rewritten" lines; errors still show
    std::string codePage; // empty: the system's
    std::vector<std::string> keepFirst; // further units that stay first, as given
    std::vector<std::string> files; // "-" for standard input; never empty for Sort
    bool noFileNamed = false; // `files` is the "-" put there for a command line naming none
};

// `args` (the program's name first) understood as kelvane-sort's command line. Touches no file
// and never exits the process, so that callers decide what a bad command line costs.
Arguments parseArguments(const std::vector<std::string> &args);
