// SortUsesBlock on project texts with 1,000 to 100,000 unit lines in random order, beside a
// the reference rewrite, an adjacent-exchange sort that re-extracts keys at every comparison.

#include "common/unitscan.h"
#include "sorter/sorter.h"
#include "tests/literal_sorter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A project file with `units` unit lines in realistic folders, in random order, about one in
// fifty pointing at a path another line names too.
std::u16string projectText(int units)
{
    std::mt19937 random{ unsigned(units) };
    const std::u16string folders[] = { u"Source",         u"Source\\Base",  u"Source\\Orders",
                                       u"Source\\Stock",  u"Common\\Data",  u"Common\\UI\\Grids",
                                       u"Reports\\Print", u"Vendor\\Legacy" };
    const auto number = [](int n) {
        const std::string digits = std::to_string(n);
        return std::u16string(digits.begin(), digits.end());
    };
    std::vector<std::u16string> lines{ u"program Generated;", u"", u"uses", u"  Forms,",
                                       u"  SysUtils," };
    for (int u = 0; u < units; ++u) {
        const int id = random() % 50 == 0 ? int(random() % unsigned(units)) : u;
        const std::u16string name = u"Unit" + number(id);
        const std::u16string &folder = folders[random() % std::size(folders)];
        std::u16string line = u"  " + name + u" in '" + folder + u'\\' + name + u".pas'";
        if (random() % 2)
            line += u" {" + name + u"FM}";
        lines.push_back(line);
    }
    std::shuffle(lines.begin() + 5, lines.end(), random);
    for (std::size_t i = 5; i < lines.size(); ++i)
        lines[i] += i + 1 == lines.size() ? u';' : u',';
    lines.insert(lines.end(), { u"", u"{$R *.res}", u"", u"begin", u"end.", u"" });
    std::u16string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? u"\r\n" : u"") + lines[i];
    return text;
}

template<void (*Sort)(ProjectText &)>
void runSort(benchmark::State &state)
{
    const int units = int(state.range(0));
    const ProjectText original(projectText(units));
    for (auto _ : state) {
        // A copy holds its lines in one buffer, as a text fresh from a file does; it is made and
        // freed untimed.
        state.PauseTiming();
        ProjectText text = original;
        state.ResumeTiming();
        Sort(text);
        benchmark::DoNotOptimize(text);
        state.PauseTiming();
        text = ProjectText();
        state.ResumeTiming();
    }
    state.SetComplexityN(units);
    state.counters["lines"] = units;
}

void fast(ProjectText &text)
{
    SortUsesBlock(text);
}

void BM_SortUsesBlock(benchmark::State &state)
{
    runSort<fast>(state);
}

void BM_LiteralExchangeSort(benchmark::State &state)
{
    runSort<literalSortUsesBlock>(state);
}

// A unit line's path up to ".pas" as a view into it; empty on the lines that name no path.
std::u16string_view pathKey(std::u16string_view line)
{
    const std::size_t apostrophe = line.find(u'\'');
    const std::size_t pas = line.find(u".pas");
    if (apostrophe == std::u16string_view::npos || pas == std::u16string_view::npos)
        return {};
    return line.substr(apostrophe + 1, pas - apostrophe - 1);
}

// What no rewrite of the block can skip, alone: sorting the lines' keys (views into the text,
// as SortUsesBlock sorts them) and copying every line, in its new order, into a fresh buffer.
// No lexing, no padding, no comparison with the old lines. Its growth from 10,000 to 100,000
// lines is the floor of SortUsesBlock's: past the caches, the keys and lines are read in an
// order that has nothing to do with where they lie.
void BM_SortAndPermuteFloor(benchmark::State &state)
{
    const int units = int(state.range(0));
    const ProjectText text(projectText(units));
    struct Entry
    {
        const char16_t *key;
        std::uint32_t keyLength;
        std::uint32_t line;
    };
    std::vector<Entry> lines;
    for (std::ptrdiff_t i = 0; i < text.lineCount(); ++i) {
        const std::u16string_view key = pathKey(text.lineView(i));
        if (!key.empty())
            lines.push_back({ key.data(), std::uint32_t(key.size()), std::uint32_t(i) });
    }
    std::size_t size = 0;
    for (const Entry &entry : lines)
        size += text.lineView(entry.line).size();
    for (auto _ : state) {
        std::vector<Entry> entries = lines;
        std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            return unitscan::less({ a.key, a.keyLength }, { b.key, b.keyLength });
        });
        std::u16string laid;
        laid.reserve(size);
        for (const Entry &entry : entries)
            laid.append(text.lineView(entry.line));
        benchmark::DoNotOptimize(laid.data());
    }
    state.counters["lines"] = units;
}

} // namespace

BENCHMARK(BM_SortAndPermuteFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortUsesBlock)
        ->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oNLogN);
// Quadratic: 10,000 lines already take seconds, so one iteration there and no 100,000.
BENCHMARK(BM_LiteralExchangeSort)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralExchangeSort)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
