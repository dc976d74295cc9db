// SPDX-License-Identifier: GPL-3.0-or-later
#include "paired_report.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace giftkeeper::bench {
namespace {

// These two counter names carry an in-turn benchmark's figures from TimeInTurn, which stores them
// in the benchmark state, through the library to CollectingReporter, which reads them back for
// RunPairs. Both ends must use the same names, because a counter that isn't found reads as 0.
constexpr char FigureSeconds[] = "figure_seconds";
constexpr char BaselineSeconds[] = "baseline_seconds";

// Times are in seconds per iteration and PeakRss is in bytes. A field whose counter the benchmark
// didn't set stays 0.
struct Result {
    double Seconds = 0;
    double PeakRss = 0;
    double FigureSeconds = 0;  // of a benchmark timed in turn
    double BaselineSeconds = 0;
};

// Keeps the median of each benchmark's repetitions, or its only run.
class CollectingReporter : public benchmark::BenchmarkReporter {
  public:
    // Returning false here would stop the library from running the benchmarks.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A failed run stores nothing, so a benchmark with no successful run counts in
            // RunPairs as one that did not run.
            if (run.error_occurred) {
                std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(),
                             run.error_message.c_str());
                continue;
            }
            // With repetitions, the median comes last and stands for them all.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            Result result;
            // The adjusted time is per iteration in the benchmark's own unit, so 12.5 in
            // milliseconds is divided by 1e3 to give 0.0125 s. Benchmarks registered with
            // different units can then be compared.
            result.Seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto counter = [&run](const char* name) {
                const auto found = run.counters.find(name);
                return found == run.counters.end() ? 0.0 : found->second.value;
            };
            result.PeakRss = counter("peak_rss");
            result.FigureSeconds = counter(FigureSeconds);
            result.BaselineSeconds = counter(BaselineSeconds);
            // The function name leaves out suffixes such as "/iterations:6", so it matches the
            // plain names in a Pair. Single repetitions are stored here too, until the median,
            // reported after them, overwrites them.
            results[run.run_name.function_name] = result;
        }
    }
    std::map<std::string, Result> results;
};

// Picks the unit by size: 0.0123 gives "12.300 ms" and 0.00085 gives "850.0 us".
std::string Time(double seconds) {
    char text[32];
    if (seconds >= 1) {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    } else if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    }
    return text;
}

std::string Millions(double instructions) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fM instr", instructions / 1e6);
    return text;
}

}  // namespace

void TimeInTurn(benchmark::State& state, const Work& figure, const Work& baseline) {
    using Clock = std::chrono::steady_clock;
    const Work* sides[2] = {&figure, &baseline};
    // Indexed by side, not by turn: 0 is the figure and 1 the baseline, whichever runs first.
    Clock::duration spent[2] = {};
    int first = 0;
    for (auto _ : state) {
        for (const int side : {first, 1 - first}) {
            // Calling an empty std::function throws, so a side without Prepare is skipped. The
            // clock starts only after this step.
            if (sides[side]->Prepare) {
                sides[side]->Prepare();
            }
            const Clock::time_point start = Clock::now();
            sides[side]->Run();
            spent[side] += Clock::now() - start;
        }
        // Over three iterations the order is figure-baseline, baseline-figure, figure-baseline.
        first = 1 - first;
    }
    // kAvgIterations makes the library divide the total by the iteration count: 6 s over 3
    // iterations is reported as 2 s.
    const auto perRun = [](Clock::duration total) {
        return benchmark::Counter(std::chrono::duration<double>(total).count(),
                                  benchmark::Counter::kAvgIterations);
    };
    state.counters[FigureSeconds] = perRun(spent[0]);
    state.counters[BaselineSeconds] = perRun(spent[1]);
}

int RunPairs(int argc, char** argv, const std::vector<Pair>& pairs,
             const InstructionCounter& countInstructions) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    // The defaults go right after the program name and before the caller's own flags, so a
    // repeated flag from the caller is parsed later and wins. The library gets pointers into these
    // two strings, which must outlive the parsing.
    arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Each benchmark is counted once, however many pairs it is in.
    std::map<std::string, std::optional<double>> counted;
    // Counting waits until a pair asks for it, after all timed runs, so it cannot slow them. A
    // failed count is remembered as well and not tried again.
    const auto instructionsOf = [&](const std::string& benchmark) {
        if (!counted.contains(benchmark)) {
            counted[benchmark] = countInstructions ? countInstructions(benchmark) : std::nullopt;
        }
        return counted[benchmark];
    };

    bool allMet = true;
    for (const Pair& pair : pairs) {
        const auto figure = reporter.results.find(pair.Figure);
        // In a pair in turn, Baseline is a description and not a benchmark name, so the figure's
        // own result serves for both sides.
        const auto baseline = reporter.results.find(pair.InTurn ? pair.Figure : pair.Baseline);
        const bool ranFigure = figure != reporter.results.end();
        const bool ranBaseline = baseline != reporter.results.end();
        if (!ranFigure && !ranBaseline) {
            continue;  // filtered out
        }
        if (!ranFigure || !ranBaseline) {
            // A figure without its baseline means nothing; say which to add to the filter.
            std::printf("%-52s not compared: %s did not run\n", pair.Title.c_str(),
                        (ranFigure ? pair.Baseline : pair.Figure).c_str());
            allMet = false;
            continue;
        }
        bool met;
        if (pair.Instructions) {
            const double figureSeconds = figure->second.Seconds;
            const double baselineSeconds = baseline->second.Seconds;
            const std::optional<double> figureCount = instructionsOf(pair.Figure);
            const std::optional<double> baselineCount = instructionsOf(pair.Baseline);
            if (!figureCount || !baselineCount) {
                std::printf("%-52s not compared: instructions not counted\n", pair.Title.c_str());
                allMet = false;
                continue;
            }
            // With counts of 1.2 and 1.0 billion the ratio is 1.20, which meets a goal of 1.3. A
            // ratio equal to the goal still passes.
            const double ratio = *figureCount / *baselineCount;
            met = ratio <= pair.Goal;
            std::printf("%-52s %12s  baseline %12s  ratio %5.2f  goal <= %.2f  %s\n",
                        pair.Title.c_str(), Millions(*figureCount).c_str(),
                        Millions(*baselineCount).c_str(), ratio, pair.Goal, met ? "met" : "MISSED");
            std::printf("%-52s %12s  baseline %12s  ratio %5.2f  (wall time, not judged)\n", "",
                        Time(figureSeconds).c_str(), Time(baselineSeconds).c_str(),
                        figureSeconds / baselineSeconds);
        } else if (pair.Memory) {
            // Bytes become MiB: peaks of 14.0 and 12.5 MiB differ by +1.50, which meets a goal of
            // 2. Here the difference must stay below the goal, and a figure that uses less than
            // its baseline passes.
            const double difference =
                (figure->second.PeakRss - baseline->second.PeakRss) / (1024.0 * 1024.0);
            met = difference < pair.Goal;
            std::printf(
                "%-52s %9.1f MiB  baseline %9.1f MiB  difference %+.2f MiB  goal < %.0f MiB  %s\n",
                pair.Title.c_str(), figure->second.PeakRss / 1048576.0,
                baseline->second.PeakRss / 1048576.0, difference, pair.Goal,
                met ? "met" : "MISSED");
        } else {
            // For a pair in turn, Seconds would cover both sides and their Prepare steps, so the
            // separately clocked counters are used instead.
            const double figureSeconds =
                pair.InTurn ? figure->second.FigureSeconds : figure->second.Seconds;
            const double baselineSeconds =
                pair.InTurn ? figure->second.BaselineSeconds : baseline->second.Seconds;
            const double ratio = figureSeconds / baselineSeconds;
            met = ratio <= pair.Goal;
            std::printf("%-52s %12s  baseline %12s  ratio %5.2f  goal <= %.2f  %s\n",
                        pair.Title.c_str(), Time(figureSeconds).c_str(),
                        Time(baselineSeconds).c_str(), ratio, pair.Goal, met ? "met" : "MISSED");
        }
        allMet = allMet && met;
    }
    // The exit status is 1 if a goal was missed or a pair could not be compared; pairs left out by
    // the filter don't affect it.
    return allMet ? 0 : 1;
}

}  // namespace giftkeeper::bench
