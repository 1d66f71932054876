#include "cli.h"

#include "arguments.h"
#include "error.h"
#include "linebreaks.h"
#include "linediff.h"
#include "lint.h"
#include "platform.h"
#include "projectfile.h"
#include "projecttext.h"
#include "sorter.h"
#include "utf.h"
#include "walk.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

namespace {

const std::string stdinName = "<stdin>";
const std::string tooLargeMessage = "Text exceeds memo capacity";

linebreaks::Units unitsOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return linebreaks::Units::Utf16LE;
    case TextEncoding::Utf16BE:
        return linebreaks::Units::Utf16BE;
    case TextEncoding::Utf8:
    case TextEncoding::Ansi:
        break;
    }
    return linebreaks::Units::Bytes;
}

bool isUtf16(TextEncoding encoding)
{
    return unitsOf(encoding) != linebreaks::Units::Bytes;
}

// The 1-based line of the first bytes of `bytes` that `encoding` cannot decode, found by
// decoding ever longer parts of it: where every code unit is a byte, a part that ends just after
// a CR or LF byte splits no character, so once such a part fails to decode every longer one does,
// and a binary search over the breaks finds the line. Nothing for UTF-16, whose only failure is
// an odd byte at the end.
std::optional<std::ptrdiff_t> undecodableLine(std::string_view bytes, TextEncoding encoding,
                                              const std::string &codePage)
{
    if (isUtf16(encoding))
        return std::nullopt;
    std::vector<std::size_t> ends{ 0 }; // ends of parts, after each break byte
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n')
            ends.push_back(i + 1);
    }
    const auto decodes = [&](std::size_t end) {
        try {
            decodeProjectText(bytes.substr(0, end), encoding, codePage);
            return true;
        } catch (const Error &) {
            return false;
        }
    };
    if (!decodes(0))
        return std::nullopt; // not the bytes: the code page itself
    // The longest part that decodes; the bytes after it, up to the next break, do not.
    const auto firstFailing = std::partition_point(ends.begin() + 1, ends.end(), decodes);
    const std::string_view good = bytes.substr(0, *(firstFailing - 1));
    return linebreaks::lineOf(decodeProjectText(good, encoding, codePage), std::u16string::npos);
}

// One file on its way through: what was read, and what would be written.
struct Pass
{
    std::string name; // as the messages show it
    std::string bytes; // as read; dropped when no mode needs them
    TextEncoding encoding = TextEncoding::Ansi;
    linebreaks::Style found = linebreaks::Style::None; // the breaks the file holds
    linebreaks::Style written = linebreaks::Style::CrLf; // the breaks it would be written with
    std::u16string before; // the text as read, breaks made CR LF; only for a UTF-16 file's diff
    std::u16string after; // the result, with the breaks it would be written with
    SortReport report;
};

class Runner
{
public:
    Runner(std::ostream &out, std::ostream &err, std::istream &in, bool inIsTerminal)
        : m_out(out), m_err(err), m_in(in), m_inIsTerminal(inIsTerminal),
          m_linter(
                  out,
                  [this](const std::string &name, const std::string &what) { note(name, what); },
                  [this](const std::string &name, const std::string &what) { error(name, what); })
    { }

    ExitCode run(const std::vector<std::string> &args);

private:
    void process(const std::string &file);
    void lint(const std::string &file);
    std::string readInput(const std::string &file);
    Pass sorted(const std::string &file);
    std::u16string decoded(const Pass &pass) const;
    void reportLeftAlone(const Pass &pass);
    void judge(const std::string &file, const Pass &pass);
    void showDiff(const Pass &pass, const std::string &result);

    static void write(std::ostream &stream, std::string_view bytes)
    {
        stream.write(bytes.data(), std::streamsize(bytes.size()));
        stream.flush();
    }
    static void say(std::ostream &stream, const std::string &line) { write(stream, line + '\n'); }
    void error(const std::string &name, const std::string &reason)
    {
        say(m_err, std::string(programName) + ": error: " + name + ": " + reason);
        m_failed = true;
    }
    void note(const std::string &name, const std::string &what)
    {
        if (!m_arguments.quiet)
            say(m_err, std::string(programName) + ": note: " + name + ": " + what);
    }
    std::string encoded(const Pass &pass) const
    {
        return encodeProjectText(pass.after, pass.encoding, m_arguments.codePage);
    }

    std::ostream &m_out;
    std::ostream &m_err;
    std::istream &m_in;
    bool m_inIsTerminal;
    Linter m_linter;
    Arguments m_arguments;
    SortOptions m_sortOptions;
    bool m_failed = false;
    bool m_wouldChange = false;
};

ExitCode Runner::run(const std::vector<std::string> &args)
{
    m_arguments = parseArguments(args);
    switch (m_arguments.action) {
    case Arguments::Action::Fail:
        write(m_err, m_arguments.text);
        return ExitCode::Error;
    case Arguments::Action::Show:
        write(m_out, m_arguments.text);
        return ExitCode::Ok;
    case Arguments::Action::Sort:
        break;
    }
    for (const std::string &name : m_arguments.keepFirst)
        m_sortOptions.keepFirst.push_back(utf::fromUtf8(name));
    for (const std::string &argument : m_arguments.files) {
        bool unreadable = false;
        const std::vector<std::string> files =
                filesOf(argument, [&](const std::string &name, const std::string &reason) {
                    error(name, reason);
                    unreadable = true;
                });
        if (files.empty() && !unreadable)
            note(argument, "nothing to do: no .dpr or .dpk file below this folder");
        for (const std::string &file : files) {
            try {
                process(file);
            } catch (const Error &e) {
                error(file == "-" ? stdinName : file, e.message());
            }
        }
    }
    if (m_failed)
        return ExitCode::Error;
    return m_wouldChange ? ExitCode::WouldChange : ExitCode::Ok;
}

std::string Runner::readInput(const std::string &file)
{
    if (file != "-")
        return readProjectFile(file);
    // Someone who typed the bare command would otherwise face a silent wait.
    if (m_inIsTerminal && m_arguments.noFileNamed && !m_arguments.quiet)
        say(m_err,
            std::string(programName)
                    + ": reading a project file from standard input; end it with Ctrl-D "
                      "(Ctrl-Z, Enter on Windows), or see '"
                    + std::string(programName) + " --help'");
    std::string bytes;
    char buffer[64 * 1024];
    while (m_in.read(buffer, sizeof buffer) || m_in.gcount() > 0)
        bytes.append(buffer, std::size_t(m_in.gcount()));
    if (m_in.bad())
        throw Error("Cannot read standard input");
    m_in.clear();
    return bytes;
}

// Reads, decodes and sorts `file`.
Pass Runner::sorted(const std::string &file)
{
    Pass pass;
    pass.name = file == "-" ? stdinName : file;
    // The bytes, the text, its lines and the rewrite's work take about ten times the file:
    // one growth of the heap up front spares most of the page faults on a large file.
    std::error_code unknownSize;
    const std::uintmax_t size = file == "-" ? 0 : std::filesystem::file_size(file, unknownSize);
    if (!unknownSize)
        platform::prepareMemory(std::size_t(std::min<std::uintmax_t>(size, SIZE_MAX / 10)) * 10);
    pass.bytes = readInput(file);
    pass.encoding = detectEncoding(pass.bytes);
    pass.found = linebreaks::styleOf(pass.bytes, unitsOf(pass.encoding));
    pass.written = linebreaks::styleToWrite(pass.found, m_arguments.keepLineBreaks);
    ProjectText text(decoded(pass));
    if (m_arguments.mode == Mode::Print)
        pass.bytes = std::string(); // the largest project files are megabytes: hold few copies
    if (m_arguments.diff && isUtf16(pass.encoding))
        pass.before = text.text();
    pass.report = SortUsesBlock(text, m_sortOptions);
    pass.after = linebreaks::withBreaks(text.text(), linebreaks::breakOf(pass.written));
    return pass;
}

// The text of `pass`; a failure to decode it names the line it stopped at.
std::u16string Runner::decoded(const Pass &pass) const
{
    try {
        return decodeProjectText(pass.bytes, pass.encoding, m_arguments.codePage);
    } catch (const Error &e) {
        if (e.message() == tooLargeMessage)
            throw;
        const auto line = undecodableLine(pass.bytes, pass.encoding, m_arguments.codePage);
        if (!line)
            throw;
        throw Error("line " + std::to_string(*line) + ": " + e.message());
    }
}

// A file without project units is nothing to do, not a failure.
void Runner::reportLeftAlone(const Pass &pass)
{
    switch (pass.report.outcome) {
    case SortReport::Outcome::NoClause:
        note(pass.name, "nothing to do: no uses clause");
        break;
    case SortReport::Outcome::NoUnitLines:
        note(pass.name, "nothing to do: the uses clause names no unit with its path");
        break;
    case SortReport::Outcome::TooLarge:
        throw Error(tooLargeMessage);
    case SortReport::Outcome::Sorted:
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
    const Pass pass = sorted(file);
    reportLeftAlone(pass);
    if (m_arguments.mode == Mode::Print) {
        write(m_out, encoded(pass));
        return;
    }
    if (pass.report.outcome == SortReport::Outcome::Sorted)
        judge(file, pass); // a file left alone keeps its bytes, whatever its line breaks
}

// Reads and decodes `file` as the sort does, and lints it.
void Runner::lint(const std::string &file)
{
    Pass pass;
    pass.name = file == "-" ? stdinName : file;
    pass.bytes = readInput(file);
    pass.encoding = detectEncoding(pass.bytes);
    m_linter.lint(pass.name, file, ProjectText(decoded(pass)),
                  { .letterCase = m_arguments.lintCase, .verbose = m_arguments.verbose });
    m_wouldChange = m_linter.foundAny(); // what --check's exit status says, lint's findings say
}

// What happens to the breaks of a file whose bytes change.
std::string breaksChange(const Pass &pass)
{
    return "line breaks would change from " + std::string(linebreaks::nameOf(pass.found)) + " to "
            + std::string(linebreaks::nameOf(pass.written));
}

// Writes, lists or shows the change the sort makes to `file`, if any.
void Runner::judge(const std::string &file, const Pass &pass)
{
    const std::string result = encoded(pass);
    if (result == pass.bytes)
        return; // not touched, so its modification time stays
    if (m_arguments.mode == Mode::InPlace) {
        writeProjectFile(file, result);
        if (!m_arguments.quiet)
            say(m_err, std::string(programName) + ": " + pass.name + ": rewritten");
        return;
    }
    // The same text in other bytes: only the breaks change, which a diff of every line would
    // hide rather than show.
    const bool onlyBreaks = !pass.report.changed;
    bool breaksSaid = false;
    if (m_arguments.check) {
        m_wouldChange = true;
        say(m_out, pass.name + ": " + (onlyBreaks ? breaksChange(pass) : "would be rewritten"));
        breaksSaid = onlyBreaks;
    }
    if (!m_arguments.diff)
        return;
    if (pass.found != pass.written && pass.found != linebreaks::Style::None && !breaksSaid)
        say(m_out, pass.name + ": " + breaksChange(pass));
    if (!onlyBreaks)
        showDiff(pass, result);
}

// The diff of `pass`'s bytes to `result`, which patch applies to the file as it is. A UTF-16
// file's bytes are no text a diff tool reads, so its texts are shown in UTF-8, with the breaks
// the file would be written with: for reading only, as the line above the diff says.
void Runner::showDiff(const Pass &pass, const std::string &result)
{
    if (!isUtf16(pass.encoding)) {
        write(m_out, lineDiff(pass.name, pass.bytes, result));
        return;
    }
    say(m_out,
        pass.name + ": UTF-16 text shown in UTF-8; this diff does not apply to the file itself");
    const std::u16string before =
            linebreaks::withBreaks(pass.before, linebreaks::breakOf(pass.written));
    write(m_out, lineDiff(pass.name, utf::toUtf8(before), utf::toUtf8(pass.after)));
}

} // namespace

ExitCode run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
             std::istream &in, bool inIsTerminal)
{
    Runner runner(out, err, in, inIsTerminal);
    return runner.run(args);
}
