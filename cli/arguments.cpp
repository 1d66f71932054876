#include "arguments.h"

#include "codepage.h"
#include "projectfile.h"

#include <algorithm>
#include <optional>

namespace {

// One option kelvane-sort takes.
struct Option
{
    enum class Id { Help, Version, InPlace, Check, Diff, KeepLineBreaks, Quiet, Force, CodePage };
    Id id;
    char shortName; // '\0' for none
    std::string_view longName;
    std::string_view valueName; // empty for an option without a value
    std::string_view help;
};

constexpr Option options[] = {
    { Option::Id::Help, 'h', "help", "", "Show this help and exit." },
    { Option::Id::Version, 'v', "version", "", "Show the version and exit." },
    { Option::Id::InPlace, 'i', "in-place", "",
      "Rewrite in place each file that changes, and name it on standard error." },
    { Option::Id::Check, '\0', "check", "",
      "Write nothing; list the files that would be rewritten and exit with 1 when there are "
      "any." },
    { Option::Id::Diff, '\0', "diff", "",
      "Write nothing; print a unified diff of what would change (patch -p0 applies it)." },
    { Option::Id::KeepLineBreaks, '\0', "keep-line-breaks", "",
      "Write, compare and diff a file whose line breaks are all LF with LF; other files get CR "
      "LF, as the window saves them." },
    { Option::Id::Quiet, 'q', "quiet", "",
      "Print no notes and no line per rewritten file; errors are still printed." },
    // Older versions refused blocks holding lines that are not unit lines unless forced; the
    // rewrite now keeps such lines as they are, so the option stays for old scripts only.
    { Option::Id::Force, '\0', "force", "", "Has no effect; kept for older scripts." },
    { Option::Id::CodePage, '\0', "ansi-codepage", "name",
      "Code page of files without a byte-order mark: 1251, cp1251 and windows-1251 alike, or "
      "Shift_JIS, GBK, Big5 (default: %1)." },
};

const Option *findLong(std::string_view name)
{
    const auto found = std::find_if(std::begin(options), std::end(options),
                                    [&](const Option &o) { return o.longName == name; });
    return found == std::end(options) ? nullptr : found;
}

const Option *findShort(char name)
{
    const auto found = std::find_if(std::begin(options), std::end(options),
                                    [&](const Option &o) { return o.shortName == name; });
    return found == std::end(options) ? nullptr : found;
}

std::string prefix()
{
    return std::string(programName) + ": error: ";
}

Arguments failure(const std::string &message)
{
    Arguments result;
    result.action = Arguments::Action::Fail;
    result.text = prefix() + message + "\n";
    return result;
}

Arguments usageFailure(const std::string &message)
{
    Arguments result = failure(message);
    result.text += "Try '" + std::string(programName) + " --help'.\n";
    return result;
}

Arguments shown(std::string text)
{
    Arguments result;
    result.action = Arguments::Action::Show;
    result.text = std::move(text);
    return result;
}

std::string helpText()
{
    std::string text = "Usage: " + std::string(programName)
            + " [options] [FILE...]\n"
              "Sorts the project units in the uses clause of Delphi project files (.dpr), as\n"
              "the window's Sort command does, and writes each file back in its own encoding.\n"
              "\nOptions:\n";
    // An option on the left, its help wrapped at word boundaries in a column on the right, so
    // that the help reads in an 80-column terminal and help2man finds each option's paragraph.
    const auto row = [&text](const std::string &left, std::string_view right) {
        constexpr std::size_t column = 28;
        constexpr std::size_t width = 79;
        text += "  " + left;
        std::size_t at = 2 + left.size();
        const auto indentTo = [&](std::size_t to) {
            text += std::string(to - at, ' ');
            at = to;
        };
        if (at + 1 >= column) {
            text += "\n";
            at = 0;
        }
        indentTo(column);
        bool first = true;
        while (!right.empty()) {
            const std::size_t end = std::min(right.find(' '), right.size());
            if (!first && at + 1 + end > width) {
                text += "\n";
                at = 0;
                indentTo(column);
                first = true;
            }
            if (!first) {
                text += ' ';
                ++at;
            }
            text.append(right.substr(0, end));
            at += end;
            first = false;
            right.remove_prefix(std::min(end + 1, right.size()));
        }
        text += "\n";
    };
    for (const Option &o : options) {
        std::string left = o.shortName != '\0' ? std::string("-") + o.shortName + ", " : "";
        left += "--" + std::string(o.longName);
        if (!o.valueName.empty())
            left += " <" + std::string(o.valueName) + ">";
        std::string help(o.help);
        if (const std::size_t at = help.find("%1"); at != std::string::npos)
            help.replace(at, 2, ansiCodePageName());
        row(left, help);
    }
    text += "\nArguments:\n";
    row("FILE", "Project files; - or none reads standard input.");
    text += "\nExit status:\n"
            "  0  success: every file is sorted, was written, or had nothing to do\n"
            "  1  only with --check: some files are not sorted and would be rewritten\n"
            "  2  a file could not be read, sorted or written, or the command line is wrong;\n"
            "     the other files are still processed\n";
    return text;
}

// What the command line set, before its parts are judged together.
struct Given
{
    bool set[std::size(options)] = {};
    std::string codePage;
    std::vector<std::string> files;

    bool has(Option::Id id) const { return set[std::size_t(id)]; }
};

} // namespace

Arguments parseArguments(const std::vector<std::string> &args)
{
    Given given;
    bool optionsEnded = false;
    std::optional<std::string> error;
    for (std::size_t i = 1; i < args.size() && !error; ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            given.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The options an argument names, with the value written into it ("--name=value").
        std::vector<const Option *> named;
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            std::string name = arg.substr(2);
            if (const std::size_t equals = name.find('='); equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
            }
            const Option *option = findLong(name);
            if (!option) {
                error = "Unknown option '" + name + "'.";
                break;
            }
            named.push_back(option);
        } else {
            // Short options may be given together: -iv is -i -v.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const Option *option = findShort(arg[k]);
                if (!option) {
                    error = "Unknown option '" + std::string(1, arg[k]) + "'.";
                    break;
                }
                named.push_back(option);
            }
        }
        for (const Option *option : named) {
            if (option->valueName.empty()) {
                if (inlineValue) {
                    error = "Unexpected value after '--" + std::string(option->longName) + "'.";
                    break;
                }
            } else if (inlineValue) {
                given.codePage = *inlineValue;
            } else if (i + 1 < args.size()) {
                given.codePage = args[++i];
            } else {
                error = "Missing value after '--" + std::string(option->longName) + "'.";
                break;
            }
            given.set[std::size_t(option->id)] = true;
        }
    }
    if (error)
        return usageFailure(*error);
    if (given.has(Option::Id::Help))
        return shown(helpText());
    if (given.has(Option::Id::Version))
        return shown(std::string(programName) + " " KELVANE_VERSION "\n");

    const bool judging = given.has(Option::Id::Check) || given.has(Option::Id::Diff);
    if (given.has(Option::Id::InPlace) && judging)
        return failure("-i cannot be combined with --check or --diff");

    Arguments result;
    result.action = Arguments::Action::Sort;
    result.mode = given.has(Option::Id::InPlace) ? Mode::InPlace
            : given.has(Option::Id::Check)       ? Mode::Check
            : given.has(Option::Id::Diff)        ? Mode::Diff
                                                 : Mode::Print;
    result.diff = given.has(Option::Id::Diff);
    result.force = given.has(Option::Id::Force);
    result.keepLineBreaks = given.has(Option::Id::KeepLineBreaks);
    result.quiet = given.has(Option::Id::Quiet);
    result.codePage = given.codePage;
    if (given.has(Option::Id::CodePage)
        && (result.codePage.empty() || !isKnownCodePage(result.codePage)))
        return failure("unknown code page \"" + result.codePage + "\"; give "
                       + acceptedCodePages());
    result.files = std::move(given.files);
    result.noFileNamed = result.files.empty();
    if (result.noFileNamed)
        result.files.push_back("-");
    return result;
}
