#include "cli.h"

#include "arguments.h"
#include "error.h"
#include "projectfile.h"
#include "projecttext.h"
#include "sorter.h"
#include "unifieddiff.h"

#include <istream>
#include <ostream>

namespace {

const std::string stdinName = "<stdin>";

class Runner
{
public:
    Runner(std::ostream &out, std::ostream &err, std::istream &in)
        : m_out(out), m_err(err), m_in(in)
    { }

    ExitCode run(const std::vector<std::string> &args);

private:
    void process(const std::string &file);
    std::string readInput(const std::string &file);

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
        say(m_err, std::string(programName) + ": note: " + name + ": " + what);
    }

    std::ostream &m_out;
    std::ostream &m_err;
    std::istream &m_in;
    Arguments m_arguments;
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
    for (const std::string &file : m_arguments.files) {
        try {
            process(file);
        } catch (const Error &e) {
            error(file == "-" ? stdinName : file, e.message());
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
    std::string bytes;
    char buffer[64 * 1024];
    while (m_in.read(buffer, sizeof buffer) || m_in.gcount() > 0)
        bytes.append(buffer, std::size_t(m_in.gcount()));
    if (m_in.bad())
        throw Error("Cannot read standard input");
    m_in.clear();
    return bytes;
}

void Runner::process(const std::string &file)
{
    const bool isStdin = file == "-";
    const std::string name = isStdin ? stdinName : file;
    if (isStdin && m_arguments.mode == Mode::InPlace)
        throw Error("standard input cannot be rewritten in place");

    std::string bytes = readInput(file);
    const TextEncoding encoding = detectEncoding(bytes);
    ProjectText text(decodeProjectText(bytes, encoding, m_arguments.codePage));
    const bool judged = m_arguments.mode == Mode::InPlace || m_arguments.mode == Mode::Check;
    if (!judged)
        bytes = std::string(); // the largest project files are megabytes: hold few copies
    // The text as loaded (CR LF throughout), kept only for a diff.
    const std::u16string before = m_arguments.diff ? text.text() : std::u16string();
    const SortReport report = SortUsesBlock(text);
    const std::u16string after = text.text();
    text.setText({});

    // A file without project units is nothing to do, not a failure.
    switch (report.outcome) {
    case SortReport::Outcome::NoClause:
        note(name, "nothing to do: no uses clause");
        break;
    case SortReport::Outcome::NoUnitLines:
        note(name, "nothing to do: the uses clause names no unit with its path");
        break;
    case SortReport::Outcome::TooLarge:
        throw Error("Text exceeds memo capacity");
    case SortReport::Outcome::Sorted:
        break;
    }

    switch (m_arguments.mode) {
    case Mode::Print:
        write(m_out, encodeProjectText(after, encoding, m_arguments.codePage));
        return;
    case Mode::Diff:
        write(m_out, unifiedDiff(name, before, after));
        return;
    case Mode::InPlace:
    case Mode::Check:
        break;
    }
    if (report.outcome != SortReport::Outcome::Sorted)
        return; // left alone, whatever its line breaks
    const std::string result = encodeProjectText(after, encoding, m_arguments.codePage);
    if (result == bytes)
        return; // not touched, so its modification time stays
    if (m_arguments.mode == Mode::InPlace) {
        writeProjectFile(file, result);
        return;
    }
    m_wouldChange = true;
    say(m_out, name + ": would be rewritten");
    if (m_arguments.diff)
        write(m_out, unifiedDiff(name, before, after));
}

} // namespace

ExitCode run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
             std::istream &in)
{
    Runner runner(out, err, in);
    return runner.run(args);
}
