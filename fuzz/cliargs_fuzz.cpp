// kelvane-sort's command line, the input split into arguments at NUL bytes (the one byte an
// argument cannot hold). Parsing must not crash, must touch no file, and its outcome must be
// whole: a sort has files and a consistent mode, help and errors are whole lines, and errors
// carry the program's prefix.

#include "cli/arguments.h"
#include "projectfile/projectfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An empty working folder that stays empty while parsing, so that any file the parser created
// under a relative name would show.
const std::filesystem::path &workingFolder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path = std::filesystem::temp_directory_path()
                / ("kelvane-cliargs-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
        return path;
    }();
    return folder;
}

bool sameOutcome(const Arguments &a, const Arguments &b)
{
    return a.action == b.action && a.text == b.text && a.mode == b.mode && a.lintCase == b.lintCase
            && a.verbose == b.verbose && a.keepLineBreaks == b.keepLineBreaks && a.quiet == b.quiet
            && a.codePage == b.codePage && a.keepFirst == b.keepFirst && a.files == b.files
            && a.noFileNamed == b.noFileNamed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::filesystem::path &folder = workingFolder();
    std::vector<std::string> args{ std::string(programName) };
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }

    const Arguments parsed = parseArguments(args);
    switch (parsed.action) {
    case Arguments::Action::Sort:
        check(parsed.text.empty() && !parsed.files.empty());
        check(!parsed.lintCase || parsed.mode == Mode::Lint);
        check(parsed.codePage.empty() || isKnownCodePage(parsed.codePage));
        check(!parsed.noFileNamed || parsed.files == std::vector<std::string>{ "-" });
        break;
    case Arguments::Action::Show:
        check(parsed.text.ends_with('\n'));
        break;
    case Arguments::Action::Fail:
        check(parsed.text.starts_with("kelvane-sort: error: ") && parsed.text.ends_with('\n'));
        break;
    }
    check(sameOutcome(parseArguments(args), parsed));
    check(std::filesystem::is_empty(folder));
    return 0;
}
