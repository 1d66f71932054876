#include "unifieddiff.h"

#include "linebreaks.h"
#include "utf.h"

#include <dtl/dtl.hpp>

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> utf8Lines(std::u16string_view text)
{
    std::vector<std::string> lines;
    linebreaks::forEachLine(text,
                            [&](std::u16string_view line) { lines.push_back(utf::toUtf8(line)); });
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back(); // the break that ends the last line starts no line of its own
    return lines;
}

} // namespace

std::string unifiedDiff(const std::string &name, std::u16string_view before,
                        std::u16string_view after)
{
    const std::vector<std::string> a = utf8Lines(before);
    const std::vector<std::string> b = utf8Lines(after);
    if (a == b)
        return {};
    dtl::Diff<std::string, std::vector<std::string>> diff(a, b);
    diff.onHuge(); // project files can be large; keep the edit graph's memory bounded
    diff.compose();
    diff.composeUnifiedHunks();
    std::ostringstream hunks;
    diff.printUnifiedFormat(hunks);
    return "--- " + name + "\n+++ " + name + "\n" + hunks.str();
}
