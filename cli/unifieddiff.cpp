#include "unifieddiff.h"

#include <QStringList>

#include <dtl/dtl.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> utf8Lines(const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast(); // the break that ends the last line starts no line of its own
    std::vector<std::string> result;
    result.reserve(std::size_t(lines.size()));
    for (const QString &line : lines)
        result.push_back(line.toStdString());
    return result;
}

} // namespace

QByteArray unifiedDiff(const QString &name, const QString &before, const QString &after)
{
    const std::vector<std::string> a = utf8Lines(before);
    const std::vector<std::string> b = utf8Lines(after);
    if (a == b)
        return QByteArray();
    dtl::Diff<std::string, std::vector<std::string>> diff(a, b);
    diff.onHuge(); // project files can be large; keep the edit graph's memory bounded
    diff.compose();
    diff.composeUnifiedHunks();
    std::ostringstream hunks;
    diff.printUnifiedFormat(hunks);
    const QByteArray label = name.toUtf8();
    return "--- " + label + "\n+++ " + label + "\n" + QByteArray::fromStdString(hunks.str());
}
