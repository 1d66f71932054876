// kelvane-linediff BEFORE AFTER: prints lineDiff of two files, labelled with the first name, and
// exits 1 when they differ, as diff does. Nothing else in the process, so that scripts/bench-diff
// weighs and times the diff alone beside `diff -u`.

#include "cli/linediff.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool readFile(const char *name, std::string &bytes)
{
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    bytes.resize(std::size_t(in.tellg()));
    in.seekg(0);
    return bool(in.read(bytes.data(), std::streamsize(bytes.size())));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: kelvane-linediff BEFORE AFTER\n", stderr);
        return 2;
    }
    std::string before, after;
    for (const int i : { 1, 2 }) {
        if (!readFile(argv[i], i == 1 ? before : after)) {
            std::fprintf(stderr, "kelvane-linediff: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    const std::string diff = lineDiff(argv[1], before, after);
    std::fwrite(diff.data(), 1, diff.size(), stdout);
    return diff.empty() ? 0 : 1;
}
