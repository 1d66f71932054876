#include "cli/cli.h"

#include "cli/arguments.h"
#include "cli/findingformat.h"
#include "cli/linediff.h"
#include "common/capacity.h"
#include "common/error.h"
#include "common/linebreaks.h"
#include "common/projecttext.h"
#include "files/disk.h"
#include "files/foldercache.h"
#include "files/printedname.h"
#include "files/walk.h"
#include "lint/lint.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "projectfile/projectfile.h"
#include "sorter/sorter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

namespace {

const std::string stdinName = "<stdin>";
const std::string stdoutName = "<stdout>";

// About what lint keeps of a repository of a few thousand folders and some tens of thousands of
// files, their names and the index of the hint search (scripts/generate-tree's 23,000 files
// take 13 MiB).
constexpr std::size_t lintMemory = std::size_t(16) << 20;

// One file on its way through: what was read, and what would be written.
struct FileRewrite
{
    std::string name; // as the messages show it
    std::string bytes; // as read; kept only for a diff of them
    TextEncoding encoding = TextEncoding::Ansi;
    linebreaks::Style found = linebreaks::Style::None; // the breaks the file holds
    linebreaks::Style written = linebreaks::Style::CrLf; // the breaks it would be written with
    std::u16string before; // the text as read, breaks made CR LF; only for a UTF-16 file's diff
    ProjectText after; // the result's lines, written with the breaks of `written`
    SortReport report;
    bool pathsFixed = false; // --fix-paths changed a path
};

// Whether the text of `rewrite` differs from the file's.
bool textChanged(const FileRewrite &rewrite)
{
    return rewrite.report.changed || rewrite.pathsFixed;
}

// Whether writing `rewrite` would give the file back as it is: the same text with the same
// breaks. The text is compared, not the bytes a new encoding would give: a code page with two
// byte sequences for one character would otherwise make a sorted file look unsorted.
bool unchanged(const FileRewrite &rewrite)
{
    return !textChanged(rewrite)
            && (rewrite.found == rewrite.written || rewrite.found == linebreaks::Style::None);
}

// `bytes` in MiB, to a tenth.
std::string inMiB(std::uintmax_t bytes)
{
    const std::uintmax_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MiB";
}

// The message for `e` about `file` on the command line: the line it lies on in front, where the
// message does not say it already, and what helps to understand it after it. `inputSize` is
// how many bytes of the file were read.
std::string reasonOf(const Error &e, const std::string &file, std::size_t inputSize,
                     DiskInterface &disk)
{
    switch (e.kind()) {
    case ErrorKind::NoMapping:
        return e.line() > 0 ? "line " + std::to_string(e.line()) + ": " + e.message() : e.message();
    case ErrorKind::TooLarge: {
        // The limit is the editor's, in characters; the size is the one a person sees of the
        // file, or what was read of a stream, which reading stops short of its end.
        std::uint64_t size = 0;
        if (file != "-" && disk.kindOf(pathOf(file)) == DiskInterface::Kind::File)
            size = platform::fileSize(file).value_or(0);
        const bool fromStream = size == 0;
        const bool cut = fromStream && inputSize >= readLimit;
        return e.message() + " (the limit is " + std::to_string(MemoCapacity / (1024 * 1024))
                + " Mi characters with CR LF breaks; "
                + (file == "-" ? "standard input holds " : "the file holds ")
                + (cut ? "more than " : "") + inMiB(fromStream ? inputSize : size) + ")";
    }
    case ErrorKind::CannotOpen:
        // A name written for Windows on a system whose separator is "/".
        if (std::filesystem::path::preferred_separator != '\\' && file != "-"
            && file.find('\\') != std::string::npos
            && disk.kindOf(pathOf(file)) == DiskInterface::Kind::Missing)
            return e.message() + " (\\ is not a folder separator here; write /)";
        return e.message();
    default:
        return e.message();
    }
}

class Runner
{
public:
    Runner(std::ostream &out, std::ostream &err, std::istream &in, Terminals terminals)
        : m_out(out), m_err(err), m_in(in), m_terminals(terminals), m_folders(m_disk),
          m_linter(
                  m_folders, [this](const Finding &finding) { report(finding); },
                  [this](const std::string &file, long line, const std::string &what) {
                      note(file, what, line);
                  },
                  [this](const std::string &file, long line, const std::string &what) {
                      error(file, what, line);
                  })
    { }

    ExitCode run(const std::vector<std::string> &args);

private:
    void process(const std::string &file);
    void lint(const std::string &file);
    bool fixPaths(const std::string &file, ProjectText &text, TextEncoding encoding);
    std::string readInput(const std::string &file);
    FileRewrite loadAndSort(const std::string &file);
    void reportLeftAlone(const FileRewrite &rewrite);
    void rewriteOrReport(const std::string &file, const FileRewrite &rewrite);
    void showDiff(const FileRewrite &rewrite, const std::string &result);

    // Writes `bytes` to standard output. A failure there (a full disk, a closed output, a
    // reader gone) loses results, so it is an error, reported once.
    void output(std::string_view bytes)
    {
        if (m_outputFailed)
            return;
        errno = 0;
        m_out.write(bytes.data(), std::streamsize(bytes.size()));
        m_out.flush();
        if (m_out)
            return;
        const int code = errno;
        m_outputFailed = true;
        error(stdoutName,
              Error::writeFailed(code != 0 ? std::generic_category().message(code)
                                           : std::string("the output was refused"))
                      .message());
    }
    void outputLine(const std::string &line) { output(line + '\n'); }
    void report(const Finding &finding) { outputAll(m_findings.add(finding)); }
    void outputAll(std::string_view bytes)
    {
        if (!bytes.empty())
            output(bytes);
    }
    ExitCode exitCode() const
    {
        if (m_failed)
            return ExitCode::Error;
        return m_wouldChange ? ExitCode::WouldChange : ExitCode::Ok;
    }
    void endFindings();
    void say(const std::string &line)
    {
        const std::string text = line + '\n';
        m_err.write(text.data(), std::streamsize(text.size()));
        m_err.flush();
    }
    // Says `reason` about `name` (at `line`, where not 0) on standard error, on one line
    // whatever the name holds. The log of a format that keeps one holds it too, and a note also
    // under --quiet: -q quiets the terminal, not the record of what the run left out.
    void error(const std::string &name, const std::string &reason, long line = 0)
    {
        say(std::string(programName) + ": error: " + printedLocation(name, line) + ": "
            + printedText(reason));
        m_findings.said({ true, name, line, reason });
        m_failed = true;
    }
    void note(const std::string &name, const std::string &what, long line = 0)
    {
        if (!m_arguments.quiet)
            say(std::string(programName) + ": note: " + printedLocation(name, line) + ": "
                + printedText(what));
        m_findings.said({ false, name, line, what });
    }
    std::string encoded(const FileRewrite &rewrite) const
    {
        return encodeProjectText(rewrite.after, rewrite.written, rewrite.encoding,
                                 m_arguments.codePage);
    }

    std::ostream &m_out;
    std::ostream &m_err;
    std::istream &m_in;
    Terminals m_terminals;
    RealDisk m_disk;
    FolderCache m_folders; // the disk as the run reads it: the walks and lint share its listings
    Linter m_linter;
    Arguments m_arguments;
    SortOptions m_sortOptions;
    FindingWriter m_findings{ FindingFormat::Text, stdinName };
    bool m_failed = false;
    bool m_outputFailed = false;
    bool m_wouldChange = false;
    std::size_t m_inputSize = 0; // the bytes read of the file at hand
    // The file at hand below the folder it was found in, when a walk found it.
    const platform::Beneath *m_beneath = nullptr;
};

ExitCode Runner::run(const std::vector<std::string> &args)
{
    m_arguments = parseArguments(args);
    switch (m_arguments.action) {
    case Arguments::Action::Fail:
        m_err << m_arguments.text << std::flush;
        return ExitCode::Error;
    case Arguments::Action::Show:
        output(m_arguments.text);
        return m_failed ? ExitCode::Error : ExitCode::Ok;
    case Arguments::Action::Sort:
        break;
    }
    m_findings = FindingWriter(m_arguments.format, stdinName);
    for (const std::string &name : m_arguments.keepFirst)
        m_sortOptions.keepFirst.push_back(utf::fromUtf8(name));
    // Where lint reads the disk, the walk reads it through lint's cache, so that each folder is
    // listed once; a sort alone keeps nothing of what it walked. What lint keeps grows with the
    // tree and lasts the whole run: one growth of the heap spares a page fault for every few
    // names.
    const bool linting = m_arguments.mode == Mode::Lint || m_arguments.fixPaths;
    DiskInterface &walked = linting ? static_cast<DiskInterface &>(m_folders) : m_disk;
    if (linting)
        platform::prepareMemory(lintMemory, platform::MemoryUse::AsTheWorkGoes);
    for (const std::string &argument : m_arguments.files) {
        if (argument.empty()) {
            // The system would be asked for a file named "" and answer with a reason that
            // names nothing.
            error(argument, "an empty file name names no file");
            continue;
        }
        // A folder named is held open before it is walked, and what the walk finds is read and
        // written through it: whatever is renamed or linked in the tree meanwhile, nothing
        // below it leads the run outside it. Anything else is not opened here: opening a
        // device or a pipe by its name may do something already.
        std::optional<platform::Folder> folder;
        if (argument != "-" && walked.kindOf(pathOf(argument)) == DiskInterface::Kind::Folder)
            folder.emplace(argument);
        bool unreadable = false;
        const ArgumentFiles files = filesOf(
                walked, argument,
                [&](const std::string &name, const std::string &reason) {
                    error(name, reason);
                    unreadable = true;
                },
                [&](const std::string &name, const std::string &why) { note(name, why); });
        if (!files.folder.empty() && !folder)
            folder.emplace(argument); // it has become one since it was asked
        if (files.names.empty() && !unreadable)
            note(argument, "nothing to do: no .dpr or .dpk file below this folder");
        for (const std::string &file : files.names) {
            std::optional<platform::Beneath> beneath;
            if (folder && !files.folder.empty())
                beneath.emplace(platform::Beneath{ *folder, files.below(file) });
            m_beneath = beneath ? &*beneath : nullptr;
            try {
                process(file);
            } catch (const Error &e) {
                error(file == "-" ? stdinName : file, reasonOf(e, file, m_inputSize, m_disk));
            }
            m_beneath = nullptr;
        }
    }
    endFindings();
    return exitCode();
}

// Writes what the format keeps for the end of the run: the SARIF log, with names taken relative
// to the current folder, which code scanning reads as the checkout's, and the exit status the
// run has come to.
void Runner::endFindings()
{
    outputAll(m_findings.end(exitCode(), KELVANE_VERSION, m_folders.currentFolder()));
}

std::string Runner::readInput(const std::string &file)
{
    // Rewriting takes a regular file alone, refused before it is read; reading takes a pipe too,
    // as <(git show HEAD:Project.dpr) gives.
    m_inputSize = 0;
    if (file != "-") {
        std::string bytes =
                readProjectFile(file,
                                m_arguments.mode == Mode::InPlace ? platform::FileKind::Regular
                                                                  : platform::FileKind::Any,
                                nullptr, m_beneath);
        m_inputSize = bytes.size();
        return bytes;
    }
    // Someone who typed the bare command would otherwise face a silent wait.
    if (m_terminals.in && m_arguments.noFileNamed && !m_arguments.quiet)
        say(std::string(programName)
            + ": reading a project file from standard input; end it with Ctrl-D "
              "(Ctrl-Z, Enter on Windows), or see '"
            + std::string(programName) + " --help'");
    std::string bytes = readProjectInput(m_in);
    m_inputSize = bytes.size();
    return bytes;
}

// Reads `file`, decodes it through the load pipeline the window uses too, and sorts it.
FileRewrite Runner::loadAndSort(const std::string &file)
{
    FileRewrite rewrite;
    rewrite.name = file == "-" ? stdinName : file;
    // The bytes, the text in UTF-16, its lines and the re-laid ones take about six times the
    // file, and all of it is written: made ready in one step, it spares a page fault per page.
    // A file of more bytes than the editor takes characters may still be refused as too large
    // once read, so no more than that is made ready for it, and only as it is used.
    if (const std::optional<std::uint64_t> size = file == "-" || !platform::preparesMemory()
                ? std::nullopt
                : platform::fileSize(file)) {
        const auto mostLoaded = std::uint64_t(MemoCapacity);
        platform::prepareMemory(std::size_t(std::min(*size, mostLoaded)) * 6,
                                *size <= mostLoaded ? platform::MemoryUse::AllAtOnce
                                                    : platform::MemoryUse::AsTheWorkGoes);
    }
    std::string bytes = readInput(file);
    LoadedText loaded = loadProjectText(bytes, m_arguments.codePage);
    rewrite.encoding = loaded.encoding;
    rewrite.found = loaded.breaks;
    rewrite.written = linebreaks::styleToWrite(rewrite.found, m_arguments.keepLineBreaks);
    if (showsDiff(m_arguments.mode) && !isUtf16(rewrite.encoding))
        rewrite.bytes =
                std::move(bytes); // the largest project files are megabytes: hold few copies
    std::string().swap(bytes); // assigning an empty string would keep its buffer
    rewrite.after = ProjectText(std::move(loaded.text));
    if (showsDiff(m_arguments.mode) && isUtf16(rewrite.encoding))
        rewrite.before = rewrite.after.text();
    rewrite.pathsFixed = fixPaths(file, rewrite.after, rewrite.encoding);
    rewrite.report = SortUsesBlock(rewrite.after, m_sortOptions);
    return rewrite;
}

// A file without project units is nothing to do, not a failure.
void Runner::reportLeftAlone(const FileRewrite &rewrite)
{
    if (rewrite.pathsFixed && rewrite.report.outcome != SortReport::Outcome::TooLarge)
        return; // its paths are something to do
    switch (rewrite.report.outcome) {
    case SortReport::Outcome::NoClause:
        if (rewrite.report.unreadable)
            note(rewrite.name,
                 "nothing to do: "
                         + unreadableClauseText(*rewrite.report.unreadable,
                                                rewrite.report.package));
        else
            note(rewrite.name,
                 rewrite.report.package ? "nothing to do: no contains clause"
                                        : "nothing to do: no uses clause");
        break;
    case SortReport::Outcome::NoUnitLines:
        note(rewrite.name,
             rewrite.report.package
                     ? "nothing to do: the contains clause names no unit with its path"
                     : "nothing to do: the uses clause names no unit with its path");
        break;
    case SortReport::Outcome::TooLarge:
        throw Error::tooLarge();
    case SortReport::Outcome::Processed:
        break;
    }
}

void Runner::process(const std::string &file)
{
    if (m_arguments.mode == Mode::Lint) {
        lint(file);
        return;
    }
    if (file == "-" && m_arguments.mode == Mode::InPlace)
        throw Error("standard input cannot be rewritten in place");
    const FileRewrite rewrite = loadAndSort(file);
    reportLeftAlone(rewrite);
    if (m_arguments.mode == Mode::Print) {
        // A terminal shows the byte-order mark as a character of its own (a box on a
        // console); a file or a pipe gets the file's bytes.
        const std::string result = encoded(rewrite);
        std::string_view bytes = result;
        if (m_terminals.out)
            bytes.remove_prefix(byteOrderMark(rewrite.encoding).size());
        output(bytes);
        return;
    }
    if (rewrite.report.outcome == SortReport::Outcome::Processed || rewrite.pathsFixed)
        rewriteOrReport(file, rewrite); // a file left alone keeps its bytes, whatever its breaks
}

// With --fix-paths, fixes the unit paths of `file`, whose text is `text` in `encoding`, as lint
// finds them; whether any changed.
bool Runner::fixPaths(const std::string &file, ProjectText &text, TextEncoding encoding)
{
    if (!m_arguments.fixPaths)
        return false;
    return m_linter.fixPaths(
            file == "-" ? stdinName : file, file, text, [&](std::u16string_view path) {
                try {
                    // One line, so the break style never shows.
                    encodeProjectText(ProjectText(std::u16string(path)), linebreaks::Style::CrLf,
                                      encoding, m_arguments.codePage);
                    return true;
                } catch (const Error &e) {
                    if (e.kind() == ErrorKind::Unencodable)
                        return false;
                    throw;
                }
            });
}

// Reads and decodes `file` as the sort does, and lints it; with --fix-paths, the text as it would
// be written, its paths fixed and sorted.
void Runner::lint(const std::string &file)
{
    const LoadedText loaded = loadProjectText(readInput(file), m_arguments.codePage);
    ProjectText text(loaded.text);
    if (m_arguments.fixPaths) {
        fixPaths(file, text, loaded.encoding);
        if (SortUsesBlock(text, m_sortOptions).outcome == SortReport::Outcome::TooLarge)
            throw Error::tooLarge();
    }
    m_linter.lint(file == "-" ? stdinName : file, file, text,
                  { .letterCase = m_arguments.lintCase,
                    .verbose = m_arguments.verbose,
                    .beneath = m_beneath });
    m_wouldChange = m_linter.foundAny(); // what --check's exit status says, lint's findings say
}

// What happens to the breaks of a file whose bytes change.
std::string breaksChange(const FileRewrite &rewrite)
{
    return "line breaks would change from " + std::string(linebreaks::nameOf(rewrite.found))
            + " to " + std::string(linebreaks::nameOf(rewrite.written));
}

// Writes the change the sort makes to `file` (-i), lists it (--check) or shows it (--diff).
void Runner::rewriteOrReport(const std::string &file, const FileRewrite &rewrite)
{
    if (unchanged(rewrite))
        return; // not touched, so its modification time stays
    const std::string result = encoded(rewrite);
    if (m_arguments.mode == Mode::InPlace) {
        try {
            writeProjectFile(file, result, m_beneath);
        } catch (const Error &e) {
            // The system's reason says only that permission is denied; the user's fix differs.
            if (e.kind() == ErrorKind::CannotCreate && platform::isReadOnly(file))
                throw Error::cannotCreate(platform::fullPath(file), "The file is read-only");
            throw;
        }
        if (!m_arguments.quiet)
            say(std::string(programName) + ": " + printedName(rewrite.name) + ": rewritten");
        return;
    }
    // The same text with other breaks: only the breaks change, which a diff of every line
    // would hide rather than show.
    const bool onlyBreaks = !textChanged(rewrite);
    bool breaksSaid = false;
    if (listsChanges(m_arguments.mode)) {
        m_wouldChange = true;
        report({ rewrite.name, 0, Rule::WouldBeRewritten, levelOf(Rule::WouldBeRewritten),
                 utf::fromUtf8(onlyBreaks ? breaksChange(rewrite) : "would be rewritten") });
        breaksSaid = onlyBreaks;
    }
    if (!showsDiff(m_arguments.mode))
        return;
    if (rewrite.found != rewrite.written && rewrite.found != linebreaks::Style::None && !breaksSaid)
        outputLine(printedName(rewrite.name) + ": " + breaksChange(rewrite));
    if (!onlyBreaks)
        showDiff(rewrite, result);
}

// The diff of `rewrite`'s bytes to `result`, which patch applies to the file as it is. A UTF-16
// file's bytes are no text a diff tool reads, so its texts are shown in UTF-8, with the breaks
// the file would be written with: for reading only, as the line above the diff says.
void Runner::showDiff(const FileRewrite &rewrite, const std::string &result)
{
    if (!isUtf16(rewrite.encoding)) {
        output(lineDiff(rewrite.name, rewrite.bytes, result));
        return;
    }
    outputLine(printedName(rewrite.name)
               + ": UTF-16 text shown in UTF-8; this diff does not apply to the file itself");
    const std::u16string before =
            linebreaks::withBreaks(rewrite.before, linebreaks::breakOf(rewrite.written));
    output(lineDiff(rewrite.name, utf::toUtf8(before),
                    utf::toUtf8(joinedLines(rewrite.after, linebreaks::breakOf(rewrite.written)))));
}

} // namespace

ExitCode run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
             std::istream &in, Terminals terminals)
{
    Runner runner(out, err, in, terminals);
    return runner.run(args);
}
