#include "cli.h"

#include "error.h"
#include "projectfile.h"
#include "projecttext.h"
#include "sorter.h"
#include "unifieddiff.h"

#include <QCommandLineParser>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString program = u"kelvane-sort"_s;
const QString stdinName = u"<stdin>"_s;

enum class Mode {
    Print, // the result to standard output
    InPlace, // -i: the result over the file
    Check, // --check: only whether the file would change
    Diff, // --diff alone: what would change
};

struct Options
{
    Mode mode = Mode::Print;
    bool diff = false; // with --check: also show what would change
    bool force = false;
    QString codePage;
    QStringList files;
};

class Runner
{
public:
    Runner(QIODevice &out, QIODevice &err, QIODevice *in) : m_out(out), m_err(err), m_in(in) { }

    ExitCode run(const QStringList &args);

private:
    enum class Parsed { Proceed, Done, Failed };
    Parsed parse(const QStringList &args);
    void process(const QString &file);
    void reportIrregular(const QString &name, const SortReport &report, bool asErrors);
    QByteArray readInput(const QString &file);

    void say(QIODevice &device, const QString &line) { device.write((line + u'\n').toUtf8()); }
    void error(const QString &name, const QString &reason)
    {
        say(m_err, u"%1: error: %2: %3"_s.arg(program, name, reason));
        m_failed = true;
    }
    void warning(const QString &name, const QString &reason)
    {
        say(m_err, u"%1: warning: %2: %3"_s.arg(program, name, reason));
    }

    QIODevice &m_out;
    QIODevice &m_err;
    QIODevice *m_in;
    QFile m_stdin;
    Options m_options;
    bool m_failed = false;
    bool m_wouldChange = false;
};

QString exitCodeHelp()
{
    return u"Exit codes:\n"
           "  0  Ok: nothing to do, or every result written\n"
           "  1  WouldChange: --check found files that would be rewritten\n"
           "  2  Error: a file could not be read, sorted safely or written, or bad arguments\n"_s;
}

Runner::Parsed Runner::parse(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
            u"Sorts the project units in the uses clause of Delphi project files (.dpr), as the "
            "window's Sort command does, and writes each file back in its own encoding."_s);
    const QCommandLineOption help({ u"h"_s, u"help"_s }, u"Show this help and exit."_s);
    const QCommandLineOption version({ u"v"_s, u"version"_s }, u"Show the version and exit."_s);
    const QCommandLineOption inPlace({ u"i"_s, u"in-place"_s },
                                     u"Rewrite each file in place (only when it changes)."_s);
    const QCommandLineOption check(u"check"_s,
                                   u"Write nothing; list the files that would be rewritten and "
                                   "exit with 1 when there are any."_s);
    const QCommandLineOption diff(u"diff"_s, u"Print a unified diff of what would change."_s);
    const QCommandLineOption force(u"force"_s,
                                   u"With -i or --check, rewrite files whose uses block holds "
                                   "irregular lines, which the rewrite re-lays."_s);
    const QCommandLineOption codePage(u"ansi-codepage"_s,
                                      u"Code page of files without a byte-order mark (default: "
                                      "%1)."_s.arg(ansiCodePageName()),
                                      u"name"_s);
    parser.addOptions({ help, version, inPlace, check, diff, force, codePage });
    parser.addPositionalArgument(u"FILE"_s, u"Project files; - or none reads standard input."_s,
                                 u"[FILE...]"_s);

    if (!parser.parse(args)) {
        say(m_err, u"%1: error: %2"_s.arg(program, parser.errorText()));
        say(m_err, u"Try '%1 --help'."_s.arg(program));
        return Parsed::Failed;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The first line names the binary as started; the help speaks of the program.
        text = u"Usage: %1 [options] [FILE...]"_s.arg(program) + text.mid(text.indexOf(u'\n'));
        m_out.write((text + u'\n' + exitCodeHelp()).toUtf8());
        return Parsed::Done;
    }
    if (parser.isSet(version)) {
        say(m_out, u"%1 %2"_s.arg(program, QStringLiteral(KELVANE_VERSION)));
        return Parsed::Done;
    }

    const int modes = int(parser.isSet(inPlace)) + int(parser.isSet(check) || parser.isSet(diff));
    if (modes > 1) {
        say(m_err, u"%1: error: -i cannot be combined with --check or --diff"_s.arg(program));
        return Parsed::Failed;
    }
    m_options.mode = parser.isSet(inPlace) ? Mode::InPlace
            : parser.isSet(check)          ? Mode::Check
            : parser.isSet(diff)           ? Mode::Diff
                                           : Mode::Print;
    m_options.diff = parser.isSet(diff);
    m_options.force = parser.isSet(force);
    m_options.codePage = parser.value(codePage);
    if (parser.isSet(codePage)
        && (m_options.codePage.isEmpty() || !isKnownCodePage(m_options.codePage))) {
        say(m_err, u"%1: error: unknown code page \"%2\""_s.arg(program, m_options.codePage));
        return Parsed::Failed;
    }
    m_options.files = parser.positionalArguments();
    if (m_options.files.isEmpty())
        m_options.files.append(u"-"_s);
    return Parsed::Proceed;
}

ExitCode Runner::run(const QStringList &args)
{
    m_options = Options();
    switch (parse(args)) {
    case Parsed::Failed:
        return ExitCode::Error;
    case Parsed::Done:
        return ExitCode::Ok;
    case Parsed::Proceed:
        break;
    }
    for (const QString &file : std::as_const(m_options.files)) {
        try {
            process(file);
        } catch (const Error &e) {
            error(file == u"-"_s ? stdinName : file, e.message());
        }
    }
    if (m_failed)
        return ExitCode::Error;
    return m_wouldChange ? ExitCode::WouldChange : ExitCode::Ok;
}

QByteArray Runner::readInput(const QString &file)
{
    if (file != u"-"_s)
        return readProjectFile(file);
    if (!m_in) {
        if (!m_stdin.isOpen() && !m_stdin.open(0, QIODevice::ReadOnly))
            throw Error(u"Cannot read standard input. "_s + m_stdin.errorString());
        m_in = &m_stdin;
    }
    return m_in->readAll();
}

void Runner::reportIrregular(const QString &name, const SortReport &report, bool asErrors)
{
    for (const IrregularLine &irregular : report.irregular) {
        const QString where = name + u':' + QString::number(irregular.sourceLine + 1);
        const QString what = irregular.reason == IrregularLine::Reason::NoInMarker
                ? u"line in the uses block without \" in \" would be re-laid as a unit line"_s
                : u"line in the uses block does not end with \",\" or \";\" and would lose its "
                  "last character"_s;
        if (asErrors)
            error(where, what);
        else
            warning(where, what);
    }
    if (asErrors)
        say(m_err,
            u"%1: note: %2: left untouched; --force rewrites it anyway"_s.arg(program, name));
}

void Runner::process(const QString &file)
{
    const bool isStdin = file == u"-"_s;
    const QString name = isStdin ? stdinName : file;
    if (isStdin && m_options.mode == Mode::InPlace)
        throw Error(u"standard input cannot be rewritten in place"_s);

    const QByteArray bytes = readInput(file);
    const TextEncoding encoding = detectEncoding(bytes);
    QString before = decodeProjectText(bytes, encoding, m_options.codePage);
    ProjectText text(before);
    if (!m_options.diff)
        before.clear(); // the largest project files are megabytes: hold one copy at a time
    const SortReport report = SortUsesBlock(text);
    const QString after = text.text();
    text.setText(QStringView());

    // Safety: a script shows nobody the result before it is saved, so irregular lines, which
    // the rewrite damages, stop the files it writes or judges unless the user insists.
    const bool guarded = m_options.mode == Mode::InPlace || m_options.mode == Mode::Check;
    if (report.outcome == SortReport::Outcome::NoBlock) {
        warning(name, u"no uses block with project units found"_s);
    } else if (report.outcome == SortReport::Outcome::NoBlockEnd) {
        warning(name,
                u"no uses block with project units found (no line from line %1 on holds both "
                "\" in \" and \";\")"_s.arg(report.first + 1));
    } else if (!report.irregular.isEmpty()) {
        const bool stop = guarded && !m_options.force;
        reportIrregular(name, report, stop);
        if (stop)
            return;
    }

    switch (m_options.mode) {
    case Mode::Print:
        m_out.write(encodeProjectText(after, encoding, m_options.codePage));
        return;
    case Mode::Diff:
        m_out.write(unifiedDiff(name, before, after));
        return;
    case Mode::InPlace:
    case Mode::Check:
        break;
    }
    if (report.outcome != SortReport::Outcome::Sorted)
        return; // left alone, whatever its line breaks
    const QByteArray result = encodeProjectText(after, encoding, m_options.codePage);
    if (result == bytes)
        return; // not touched, so its modification time stays
    if (m_options.mode == Mode::InPlace) {
        writeProjectFile(file, result);
        return;
    }
    m_wouldChange = true;
    say(m_out, u"%1: would be rewritten"_s.arg(name));
    if (m_options.diff)
        m_out.write(unifiedDiff(name, before, after));
}

} // namespace

ExitCode run(const QStringList &args, QIODevice &out, QIODevice &err, QIODevice *in)
{
    Runner runner(out, err, in);
    return runner.run(args);
}
