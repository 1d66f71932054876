// SortUsesBlock on project texts with 1,000 to 100,000 unit lines in random order, beside a
// literal port of the adjacent-exchange rewrite that re-extracts keys at every comparison.

#include "literal_sorter.h"
#include "sorter.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// A project file with `units` unit lines in realistic folders, in random order, about one in
// fifty pointing at a path another line names too.
QString projectText(int units)
{
    std::mt19937 random{ unsigned(units) };
    const QString folders[] = { u"Source"_s,         u"Source\\Base"_s,  u"Source\\Orders"_s,
                                u"Source\\Stock"_s,  u"Common\\Data"_s,  u"Common\\UI\\Grids"_s,
                                u"Reports\\Print"_s, u"Vendor\\Legacy"_s };
    QStringList lines{ u"program Generated;"_s, QString(), u"uses"_s, u"  Forms,"_s,
                       u"  SysUtils,"_s };
    for (int u = 0; u < units; ++u) {
        const int id = random() % 50 == 0 ? int(random() % unsigned(units)) : u;
        const QString name = u"Unit"_s + QString::number(id);
        const QString &folder = folders[random() % std::size(folders)];
        QString line = u"  "_s + name + u" in '"_s + folder + u'\\' + name + u".pas'"_s;
        if (random() % 2)
            line += u" {"_s + name + u"FM}"_s;
        lines.append(line);
    }
    std::shuffle(lines.begin() + 5, lines.end(), random);
    for (qsizetype i = 5; i < lines.size(); ++i)
        lines[i] += i + 1 == lines.size() ? u';' : u',';
    lines << QString() << u"{$R *.res}"_s << QString() << u"begin"_s << u"end."_s << QString();
    return lines.join(u"\r\n"_s);
}

template<void (*Sort)(ProjectText &)>
void runSort(benchmark::State &state)
{
    const int units = int(state.range(0));
    const ProjectText original(projectText(units));
    for (auto _ : state) {
        // The copy shares its lines with the original until written to: make it the sole owner
        // of its line list before timing, as a text fresh from a file is, and free it untimed.
        state.PauseTiming();
        ProjectText text = original;
        text.replaceLine(0, text.line(0));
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

} // namespace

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
