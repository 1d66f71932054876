#include "cli.h"

#include "arguments.h"
#include "error.h"
#include "platform.h"
#include "projectfile.h"
#include "projecttext.h"
#include "sorter.h"
#include "unifieddiff.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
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
    void reportIrregular(const std::string &name, const SortReport &report, bool asErrors);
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
    void warning(const std::string &name, const std::string &reason)
    {
        say(m_err, std::string(programName) + ": warning: " + name + ": " + reason);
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

void Runner::reportIrregular(const std::string &name, const SortReport &report, bool asErrors)
{
    for (const IrregularLine &irregular : report.irregular) {
        const std::string where = name + ':' + std::to_string(irregular.sourceLine + 1);
        const std::string what = irregular.reason == IrregularLine::Reason::NoInMarker
                ? "line in the uses block without \" in \" would be re-laid as a unit line"
                : "line in the uses block does not end with \",\" or \";\" and would lose its "
                  "last character";
        if (asErrors)
            error(where, what);
        else
            warning(where, what);
    }
    if (asErrors)
        say(m_err,
            std::string(programName) + ": note: " + name
                    + ": left untouched; --force rewrites it anyway");
}

void Runner::process(const std::string &file)
{
    const bool isStdin = file == "-";
    const std::string name = isStdin ? stdinName : file;
    if (isStdin && m_arguments.mode == Mode::InPlace)
        throw Error("standard input cannot be rewritten in place");

    // The bytes, the text, its lines and the rewrite's work take about ten times the file.
    std::error_code unknownSize;
    const std::uintmax_t size = isStdin ? 0 : std::filesystem::file_size(file, unknownSize);
    if (!unknownSize)
        platform::prepareMemory(std::size_t(std::min<std::uintmax_t>(size, SIZE_MAX / 10)) * 10);
    std::string bytes = readInput(file);
    const TextEncoding encoding = detectEncoding(bytes);
    ProjectText text(decodeProjectText(bytes, encoding, m_arguments.codePage));
    const bool judged = m_arguments.mode == Mode::InPlace || m_arguments.mode == Mode::Check;
    // The largest project files are megabytes: hold few copies. A file's bytes can be read
    // again for the comparison below; standard input's cannot.
    const std::size_t originalSize = bytes.size();
    if (!(judged && isStdin))
        std::string().swap(bytes); // an assignment would keep the capacity
    // The text as loaded (CR LF throughout), kept only for a diff.
    const std::u16string before = m_arguments.diff ? text.text() : std::u16string();
    const SortReport report = SortUsesBlock(text);

    // Safety: a script shows nobody the result before it is saved, so irregular lines, which
    // the rewrite damages, stop the files it writes or judges unless the user insists.
    if (report.outcome == SortReport::Outcome::NoBlock) {
        warning(name, "no uses block with project units found");
    } else if (report.outcome == SortReport::Outcome::NoBlockEnd) {
        warning(name,
                "no uses block with project units found (no line from line "
                        + std::to_string(report.first + 1) + " on holds both \" in \" and \";\")");
    } else if (!report.irregular.empty()) {
        const bool stop = judged && !m_arguments.force;
        reportIrregular(name, report, stop);
        if (stop)
            return;
    }

    switch (m_arguments.mode) {
    case Mode::Print:
        write(m_out, encodeProjectText(text, encoding, m_arguments.codePage));
        return;
    case Mode::Diff:
        write(m_out, unifiedDiff(name, before, text.text()));
        return;
    case Mode::InPlace:
    case Mode::Check:
        break;
    }
    if (report.outcome != SortReport::Outcome::Sorted)
        return; // left alone, whatever its line breaks
    const std::string result = encodeProjectText(text, encoding, m_arguments.codePage);
    if (result.size() == originalSize && result == (isStdin ? bytes : readInput(file)))
        return; // not touched, so its modification time stays
    if (m_arguments.mode == Mode::InPlace) {
        writeProjectFile(file, result);
        return;
    }
    m_wouldChange = true;
    say(m_out, name + ": would be rewritten");
    if (m_arguments.diff)
        write(m_out, unifiedDiff(name, before, text.text()));
}

} // namespace

ExitCode run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err,
             std::istream &in)
{
    Runner runner(out, err, in);
    return runner.run(args);
}
