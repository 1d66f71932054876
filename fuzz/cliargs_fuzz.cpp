// kelvane-sort's command line, the input split into arguments at NUL bytes (the one byte an
// argument cannot hold). Parsing must not crash, must touch no file, and its outcome must be
// whole: a sort has files and a consistent mode, help and errors are whole lines, and errors
// carry the program's prefix.

#include "arguments.h"
#include "projectfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An empty working folder that stays empty while parsing, so that any file the parser created
// under a relative name would show.
const QTemporaryDir &workingFolder()
{
    static const QTemporaryDir folder;
    static const bool entered = QDir::setCurrent(folder.path());
    check(folder.isValid() && entered);
    return folder;
}

bool sameOutcome(const Arguments &a, const Arguments &b)
{
    return a.action == b.action && a.text == b.text && a.mode == b.mode && a.diff == b.diff
            && a.force == b.force && a.codePage == b.codePage && a.files == b.files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QTemporaryDir &folder = workingFolder();
    QStringList args{ programName.toString() };
    const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &arg : bytes.split('\0'))
        args.append(QString::fromUtf8(arg));

    const Arguments parsed = parseArguments(args);
    switch (parsed.action) {
    case Arguments::Action::Sort:
        check(parsed.text.isEmpty() && !parsed.files.isEmpty());
        check(parsed.mode != Mode::InPlace || !parsed.diff);
        check(!parsed.diff || parsed.mode == Mode::Check || parsed.mode == Mode::Diff);
        check(parsed.codePage.isEmpty() || isKnownCodePage(parsed.codePage));
        break;
    case Arguments::Action::Show:
        check(parsed.text.endsWith(u'\n'));
        break;
    case Arguments::Action::Fail:
        check(parsed.text.startsWith(u"kelvane-sort: error: "_s) && parsed.text.endsWith(u'\n'));
        break;
    }
    check(sameOutcome(parseArguments(args), parsed));
    check(QDir(folder.path()).isEmpty());
    return 0;
}
