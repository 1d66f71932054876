#include "arguments.h"

#include "projectfile.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {

QString exitCodeHelp()
{
    return u"Exit codes:\n"
           "  0  Ok: nothing to do, or every result written\n"
           "  1  WouldChange: --check found files that would be rewritten\n"
           "  2  Error: a file could not be read, sorted safely or written, or bad arguments\n"_s;
}

Arguments failure(const QString &text)
{
    Arguments result;
    result.action = Arguments::Action::Fail;
    result.text = text;
    return result;
}

Arguments shown(const QString &text)
{
    Arguments result;
    result.action = Arguments::Action::Show;
    result.text = text;
    return result;
}

} // namespace

Arguments parseArguments(const QStringList &args)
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
    // Older versions refused blocks holding lines that are not unit lines unless forced; the
    // rewrite now keeps such lines as they are, so the option is kept for old scripts only.
    const QCommandLineOption force(u"force"_s, u"Has no effect; kept for older scripts."_s);
    const QCommandLineOption codePage(u"ansi-codepage"_s,
                                      u"Code page of files without a byte-order mark (default: "
                                      "%1)."_s.arg(ansiCodePageName()),
                                      u"name"_s);
    parser.addOptions({ help, version, inPlace, check, diff, force, codePage });
    parser.addPositionalArgument(u"FILE"_s, u"Project files; - or none reads standard input."_s,
                                 u"[FILE...]"_s);

    if (!parser.parse(args)) {
        return failure(u"%1: error: %2\nTry '%1 --help'.\n"_s.arg(programName, parser.errorText()));
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // The first line names the binary as started; the help speaks of the program.
        text = u"Usage: %1 [options] [FILE...]"_s.arg(programName) + text.mid(text.indexOf(u'\n'));
        return shown(text + u'\n' + exitCodeHelp());
    }
    if (parser.isSet(version))
        return shown(u"%1 %2\n"_s.arg(programName, QStringLiteral(KELVANE_VERSION)));

    const int modes = int(parser.isSet(inPlace)) + int(parser.isSet(check) || parser.isSet(diff));
    if (modes > 1)
        return failure(
                u"%1: error: -i cannot be combined with --check or --diff\n"_s.arg(programName));

    Arguments result;
    result.action = Arguments::Action::Sort;
    result.mode = parser.isSet(inPlace) ? Mode::InPlace
            : parser.isSet(check)       ? Mode::Check
            : parser.isSet(diff)        ? Mode::Diff
                                        : Mode::Print;
    result.diff = parser.isSet(diff);
    result.force = parser.isSet(force);
    result.codePage = parser.value(codePage);
    if (parser.isSet(codePage)
        && (result.codePage.isEmpty() || !isKnownCodePage(result.codePage))) {
        return failure(
                u"%1: error: unknown code page \"%2\"\n"_s.arg(programName, result.codePage));
    }
    result.files = parser.positionalArguments();
    if (result.files.isEmpty())
        result.files.append(u"-"_s);
    return result;
}
