#include "cli.h"

#include "arguments.h"
#include "error.h"
#include "projectfile.h"
#include "projecttext.h"
#include "sorter.h"
#include "unifieddiff.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString stdinName = u"<stdin>"_s;

class Runner
{
public:
    Runner(QIODevice &out, QIODevice &err, QIODevice *in) : m_out(out), m_err(err), m_in(in) { }

    ExitCode run(const QStringList &args);

private:
    void process(const QString &file);
    void reportIrregular(const QString &name, const SortReport &report, bool asErrors);
    QByteArray readInput(const QString &file);

    void say(QIODevice &device, const QString &line) { device.write((line + u'\n').toUtf8()); }
    void error(const QString &name, const QString &reason)
    {
        say(m_err, u"%1: error: %2: %3"_s.arg(programName, name, reason));
        m_failed = true;
    }
    void warning(const QString &name, const QString &reason)
    {
        say(m_err, u"%1: warning: %2: %3"_s.arg(programName, name, reason));
    }

    QIODevice &m_out;
    QIODevice &m_err;
    QIODevice *m_in;
    QFile m_stdin;
    Arguments m_arguments;
    bool m_failed = false;
    bool m_wouldChange = false;
};

ExitCode Runner::run(const QStringList &args)
{
    m_arguments = parseArguments(args);
    switch (m_arguments.action) {
    case Arguments::Action::Fail:
        m_err.write(m_arguments.text.toUtf8());
        return ExitCode::Error;
    case Arguments::Action::Show:
        m_out.write(m_arguments.text.toUtf8());
        return ExitCode::Ok;
    case Arguments::Action::Sort:
        break;
    }
    for (const QString &file : std::as_const(m_arguments.files)) {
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
    for (const qsizetype line : report.fixedLines) {
        const QString where = name + u':' + QString::number(line + 1);
        const QString what = u"line in the uses block is not a unit line and would be re-laid"_s;
        if (asErrors)
            error(where, what);
        else
            warning(where, what);
    }
    if (asErrors)
        say(m_err,
            u"%1: note: %2: left untouched; --force rewrites it anyway"_s.arg(programName, name));
}

void Runner::process(const QString &file)
{
    const bool isStdin = file == u"-"_s;
    const QString name = isStdin ? stdinName : file;
    if (isStdin && m_arguments.mode == Mode::InPlace)
        throw Error(u"standard input cannot be rewritten in place"_s);

    const QByteArray bytes = readInput(file);
    const TextEncoding encoding = detectEncoding(bytes);
    QString before = decodeProjectText(bytes, encoding, m_arguments.codePage);
    ProjectText text(before);
    if (!m_arguments.diff)
        before.clear(); // the largest project files are megabytes: hold one copy at a time
    const SortReport report = SortUsesBlock(text);
    const QString after = text.text();
    text.setText(QStringView());

    // Safety: a script shows nobody the result before it is saved, so irregular lines, which
    // the rewrite damages, stop the files it writes or judges unless the user insists.
    const bool guarded = m_arguments.mode == Mode::InPlace || m_arguments.mode == Mode::Check;
    if (report.outcome == SortReport::Outcome::NoClause) {
        warning(name, u"no uses block with project units found"_s);
    } else if (report.outcome == SortReport::Outcome::NoUnitLines) {
        warning(name,
                u"no uses block with project units found (no line from line %1 on holds both "
                "\" in \" and \";\")"_s.arg(report.first + 1));
    } else if (!report.fixedLines.empty()) {
        const bool stop = guarded && !m_arguments.force;
        reportIrregular(name, report, stop);
        if (stop)
            return;
    }

    switch (m_arguments.mode) {
    case Mode::Print:
        m_out.write(encodeProjectText(after, encoding, m_arguments.codePage));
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
    const QByteArray result = encodeProjectText(after, encoding, m_arguments.codePage);
    if (result == bytes)
        return; // not touched, so its modification time stays
    if (m_arguments.mode == Mode::InPlace) {
        writeProjectFile(file, result);
        return;
    }
    m_wouldChange = true;
    say(m_out, u"%1: would be rewritten"_s.arg(name));
    if (m_arguments.diff)
        m_out.write(unifiedDiff(name, before, after));
}

} // namespace

ExitCode run(const QStringList &args, QIODevice &out, QIODevice &err, QIODevice *in)
{
    Runner runner(out, err, in);
    return runner.run(args);
}
