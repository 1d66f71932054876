#include "cli/arguments.h"

#include "projectfile/codepage.h"
#include "projectfile/projectfile.h"

#include <algorithm>
#include <optional>

namespace {

// One option kelvane-sort takes.
struct Option
{
    enum class Id {
        Help,
        Version,
        InPlace,
        Check,
        Diff,
        Lint,
        FixPaths,
        Format,
        KeepFirst,
        KeepLineBreaks,
        Quiet,
        Verbose,
        CodePage,
    };
    // Whether a value follows: in the next argument or after "=" (Required), or only after "="
    // (Optional), so that the next argument stays a file.
    enum class Value { None, Required, Optional };

    Id id;
    char shortName; // '\0' for none
    std::string_view longName;
    Value value;
    std::string_view valueName; // as the help shows it
    std::string_view help;
};

constexpr Option options[] = {
    { Option::Id::Help, 'h', "help", Option::Value::None, "", "Show this help and exit." },
    { Option::Id::Version, 'v', "version", Option::Value::None, "", "Show the version and exit." },
    { Option::Id::InPlace, 'i', "in-place", Option::Value::None, "",
      "Rewrite in place each file that changes, and name it on standard error." },
    { Option::Id::Check, '\0', "check", Option::Value::None, "",
      "Write nothing; list the files that would be rewritten and exit with 1 when there are "
      "any." },
    { Option::Id::Diff, '\0', "diff", Option::Value::None, "",
      "Write nothing; print a unified diff of what would change (patch -p0 applies it)." },
    { Option::Id::Lint, '\0', "lint", Option::Value::Optional, "case",
      "Write nothing; report unit files that do not exist (with the one of that name found "
      "under the project's root) and units that the project file and its .dproj do not share, "
      "as FILE:LINE: message, and exit with 1 when there are any. With =case, also paths whose "
      "letter case differs from the disk's." },
    { Option::Id::FixPaths, '\0', "fix-paths", Option::Value::None, "",
      "Before sorting, give each unit path whose file does not exist the one file of its name "
      "found under the project's root, and each path spelt otherwise than on disk the disk's "
      "spelling; paths that cannot be fixed are left, with a note. Works with every mode; with "
      "--lint, writes nothing and reports what remains after fixing. The .dproj is never "
      "written." },
    { Option::Id::Format, '\0', "format", Option::Value::Required, "format",
      "With --lint or --check, how findings are written: text (FILE:LINE: message, the "
      "default), github (GitHub Actions workflow commands, one annotation per finding) or "
      "sarif (one SARIF 2.1.0 log of the run, for code scanning)." },
    { Option::Id::KeepFirst, '\0', "keep-first", Option::Value::Required, "name",
      "Keep a first unit line naming this unit where it is, as the memory managers are kept; "
      "may be given more than once." },
    { Option::Id::KeepLineBreaks, '\0', "keep-line-breaks", Option::Value::None, "",
      "Write, compare and diff a file whose line breaks are all LF with LF; other files get CR "
      "LF, as the window saves them." },
    { Option::Id::Quiet, 'q', "quiet", Option::Value::None, "",
      "Print no notes and no line per rewritten file; errors are still printed." },
    { Option::Id::Verbose, '\0', "verbose", Option::Value::None, "",
      "With --lint, note each unit path that cannot be checked (absolute, holding $(...), or "
      "built from more than one string)." },
    { Option::Id::CodePage, '\0', "ansi-codepage", Option::Value::Required, "name",
      "Code page of files without a byte-order mark: 1251, cp1251 and windows-1251 alike, or "
      "Shift_JIS, GBK, Big5 (default: %1)." },
};

// A row of the help that is not an option: a name on the left, what it means on the right.
struct HelpRow
{
    std::string_view left;
    std::string_view right;
};

constexpr HelpRow argumentRows[] = {
    { "FILE",
      "Project files (.dpr) or package files (.dpk); - or none reads standard input. A folder "
      "stands for the .dpr and .dpk files below it, in any letter case, but not below folders "
      "whose names start with \".\" or symbolic links to folders; a link to a file outside "
      "the folder is skipped with a note." },
};

constexpr HelpRow exitStatusRows[] = {
    { "0",
      "success: every file is sorted, was written, or had nothing to do; with --lint, "
      "nothing was found" },
    { "1",
      "only with --check: some files are not sorted and would be rewritten; with --lint: "
      "something was found" },
    { "2",
      "a file could not be read, sorted or written, or the command line is wrong; the "
      "other files are still processed" },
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

Arguments failure(const std::string &message)
{
    Arguments result;
    result.action = Arguments::Action::Fail;
    result.text = std::string(programName) + ": error: " + message + "\n";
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

// Appends a row of the help: `left` indented by two, `right` wrapped at word boundaries in a
// column from `column` to the 79th, so that the help reads in an 80-column terminal and
// help2man finds each option's paragraph.
void appendRow(std::string &text, std::string_view left, std::string_view right, std::size_t column)
{
    constexpr std::size_t width = 79;
    text += "  ";
    text += left;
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
}

// How the help shows an option: "-i, --in-place", "--ansi-codepage <name>", "--lint[=case]".
std::string optionLeft(const Option &o)
{
    std::string left = o.shortName != '\0' ? std::string("-") + o.shortName + ", " : "";
    left += "--" + std::string(o.longName);
    if (o.value == Option::Value::Required)
        left += " <" + std::string(o.valueName) + ">";
    else if (o.value == Option::Value::Optional)
        left += "[=" + std::string(o.valueName) + "]";
    return left;
}

std::string helpText()
{
    constexpr std::size_t optionColumn = 28;
    constexpr std::size_t exitColumn = 5;
    std::string text = "Usage: " + std::string(programName)
            + " [options] [FILE...]\n"
              "Sorts the project units in the uses clause of Delphi project files (.dpr) and\n"
              "in the contains clause of package files (.dpk), as the window's Sort command\n"
              "does, and writes each file back in its own encoding.\n"
              "\nOptions:\n";
    for (const Option &o : options) {
        std::string help(o.help);
        if (const std::size_t at = help.find("%1"); at != std::string::npos)
            help.replace(at, 2, ansiCodePageName());
        appendRow(text, optionLeft(o), help, optionColumn);
    }
    text += "\nArguments:\n";
    for (const HelpRow &row : argumentRows)
        appendRow(text, row.left, row.right, optionColumn);
    text += "\nExit status:\n";
    for (const HelpRow &row : exitStatusRows)
        appendRow(text, row.left, row.right, exitColumn);
    return text;
}

// What the command line set, before its parts are judged together.
struct Given
{
    bool set[std::size(options)] = {};
    std::string codePage;
    std::optional<std::string> lint; // the value after "--lint=", when there is one
    std::string format;
    std::vector<std::string> keepFirst;
    std::vector<std::string> files;

    bool has(Option::Id id) const { return set[std::size_t(id)]; }
};

// One argument that names options: the options, and the value written into it
// ("--name=value").
struct Named
{
    std::vector<const Option *> options;
    std::optional<std::string> inlineValue;
};

// The options `arg` names ("--name", "--name=value", or short ones together: -iq is -i -q);
// nothing, with `error` set, for one that kelvane-sort does not know.
std::optional<Named> namedBy(const std::string &arg, std::string &error)
{
    Named named;
    if (arg.starts_with("--")) {
        std::string name = arg.substr(2);
        if (const std::size_t equals = name.find('='); equals != std::string::npos) {
            named.inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        const Option *option = findLong(name);
        if (!option) {
            error = "Unknown option '" + name + "'.";
            return std::nullopt;
        }
        named.options.push_back(option);
        return named;
    }
    for (std::size_t k = 1; k < arg.size(); ++k) {
        const Option *option = findShort(arg[k]);
        if (!option) {
            error = "Unknown option '" + std::string(1, arg[k]) + "'.";
            return std::nullopt;
        }
        named.options.push_back(option);
    }
    return named;
}

// Keeps `value` where `given` holds the values of `option`.
void keepValue(Given &given, const Option &option, std::string value)
{
    switch (option.id) {
    case Option::Id::CodePage:
        given.codePage = std::move(value);
        break;
    case Option::Id::KeepFirst:
        given.keepFirst.push_back(std::move(value));
        break;
    case Option::Id::Lint:
        given.lint = std::move(value);
        break;
    case Option::Id::Format:
        given.format = std::move(value);
        break;
    default:
        break;
    }
}

// Records in `given` the options `named` by args[i], taking a value from the arguments after it
// where one is due (and moving `i` past it). An error's text, or nothing.
std::optional<std::string> take(Given &given, const Named &named,
                                const std::vector<std::string> &args, std::size_t &i)
{
    for (const Option *option : named.options) {
        const std::string longName = "'--" + std::string(option->longName) + "'";
        if (named.inlineValue && option->value == Option::Value::None)
            return "Unexpected value after " + longName + ".";
        if (named.inlineValue)
            keepValue(given, *option, *named.inlineValue);
        else if (option->value != Option::Value::Required)
            ; // nothing to take
        else if (i + 1 < args.size())
            keepValue(given, *option, args[++i]);
        else
            return "Missing value after " + longName + ".";
        given.set[std::size_t(option->id)] = true;
    }
    return std::nullopt;
}

// The command line split into options with their values and files; nothing, with `error` set,
// when an argument cannot be understood.
std::optional<Given> collect(const std::vector<std::string> &args, std::string &error)
{
    Given given;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (!optionsEnded && arg == "/?") { // how Windows' own programs are asked for their help
            given.set[std::size_t(Option::Id::Help)] = true;
        } else if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            given.files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else {
            const std::optional<Named> named = namedBy(arg, error);
            if (!named)
                return std::nullopt;
            if (const auto failed = take(given, *named, args, i)) {
                error = *failed;
                return std::nullopt;
            }
        }
    }
    return given;
}

// The mode the options given ask for, once they are known to go together.
Mode modeOf(const Given &given)
{
    const bool check = given.has(Option::Id::Check);
    const bool diff = given.has(Option::Id::Diff);
    if (given.has(Option::Id::Lint))
        return Mode::Lint;
    if (given.has(Option::Id::InPlace))
        return Mode::InPlace;
    if (check && diff)
        return Mode::CheckAndDiff;
    if (check)
        return Mode::Check;
    return diff ? Mode::Diff : Mode::Print;
}

// The arguments the options given together ask for; nothing, with `error` set, when they do
// not go together or a value is wrong.
std::optional<Arguments> argumentsFrom(Given &given, std::string &error)
{
    const bool comparing = given.has(Option::Id::Check) || given.has(Option::Id::Diff);
    const bool linting = given.has(Option::Id::Lint);
    if (given.has(Option::Id::InPlace) && comparing) {
        error = "-i cannot be combined with --check or --diff";
        return std::nullopt;
    }
    if (linting && (comparing || given.has(Option::Id::InPlace))) {
        error = "--lint cannot be combined with -i, --check or --diff";
        return std::nullopt;
    }
    if (given.lint && *given.lint != "case") {
        error = "unknown value \"" + *given.lint + "\" for --lint; the only one is \"case\"";
        return std::nullopt;
    }
    std::optional<FindingFormat> format = FindingFormat::Text;
    if (given.has(Option::Id::Format)) {
        format = findingFormatNamed(given.format);
        if (!format) {
            error = "unknown value \"" + given.format + "\" for --format; give "
                    + std::string(findingFormatNames);
            return std::nullopt;
        }
        // Only findings take a format: a diff or a rewritten text beside them would break a log.
        if (!(linting || given.has(Option::Id::Check)) || given.has(Option::Id::Diff)) {
            error = "--format goes with --lint or --check only, and not with --diff";
            return std::nullopt;
        }
    }
    if (std::any_of(given.keepFirst.begin(), given.keepFirst.end(),
                    [](const std::string &name) { return name.empty(); })) {
        error = "--keep-first needs the name of a unit";
        return std::nullopt;
    }
    if (given.has(Option::Id::CodePage)
        && (given.codePage.empty() || !isKnownCodePage(given.codePage))) {
        error = "unknown code page \"" + given.codePage + "\"; give " + acceptedCodePages();
        return std::nullopt;
    }
    Arguments result;
    result.action = Arguments::Action::Sort;
    result.mode = modeOf(given);
    result.lintCase = given.lint.has_value();
    result.fixPaths = given.has(Option::Id::FixPaths);
    result.format = *format;
    result.verbose = given.has(Option::Id::Verbose);
    result.keepLineBreaks = given.has(Option::Id::KeepLineBreaks);
    result.quiet = given.has(Option::Id::Quiet);
    result.codePage = std::move(given.codePage);
    result.keepFirst = std::move(given.keepFirst);
    result.files = std::move(given.files);
    result.noFileNamed = result.files.empty();
    if (result.noFileNamed)
        result.files.push_back("-");
    return result;
}

} // namespace

Arguments parseArguments(const std::vector<std::string> &args)
{
    std::string error;
    std::optional<Given> given = collect(args, error);
    if (!given)
        return usageFailure(error);
    if (given->has(Option::Id::Help))
        return shown(helpText());
    if (given->has(Option::Id::Version))
        return shown(std::string(programName) + " " KELVANE_VERSION "\n");
    std::optional<Arguments> result = argumentsFrom(*given, error);
    return result ? std::move(*result) : failure(error);
}
