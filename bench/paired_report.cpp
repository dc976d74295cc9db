#include "paired_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace giftkeeper::bench {
namespace {

struct Result {
    double seconds = 0;
    double peakRss = 0;
};

// Keeps the median of each benchmark's repetitions, or its only run.
class CollectingReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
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
            result.seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (const auto counter = run.counters.find("peak_rss"); counter != run.counters.end()) {
                result.peakRss = counter->second.value;
            }
            results[run.run_name.function_name] = result;
        }
    }
    std::map<std::string, Result> results;
};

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

}  // namespace

int RunPairs(int argc, char** argv, const std::vector<Pair>& pairs) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool allMet = true;
    for (const Pair& pair : pairs) {
        const auto figure = reporter.results.find(pair.figure);
        const auto baseline = reporter.results.find(pair.baseline);
        const bool ranFigure = figure != reporter.results.end();
        const bool ranBaseline = baseline != reporter.results.end();
        if (!ranFigure && !ranBaseline) {
            continue;  // filtered out
        }
        if (!ranFigure || !ranBaseline) {
            // A figure without its baseline means nothing; say which to add to the filter.
            std::printf("%-52s not compared: %s did not run\n", pair.title.c_str(),
                        (ranFigure ? pair.baseline : pair.figure).c_str());
            allMet = false;
            continue;
        }
        bool met;
        if (pair.memory) {
            const double difference =
                (figure->second.peakRss - baseline->second.peakRss) / (1024.0 * 1024.0);
            met = difference < pair.goal;
            std::printf(
                "%-52s %9.1f MiB  baseline %9.1f MiB  difference %+.2f MiB  goal < %.0f MiB  %s\n",
                pair.title.c_str(), figure->second.peakRss / 1048576.0,
                baseline->second.peakRss / 1048576.0, difference, pair.goal,
                met ? "met" : "MISSED");
        } else {
            const double ratio = figure->second.seconds / baseline->second.seconds;
            met = ratio <= pair.goal;
            std::printf("%-52s %12s  baseline %12s  ratio %5.2f  goal <= %.2f  %s\n",
                        pair.title.c_str(), Time(figure->second.seconds).c_str(),
                        Time(baseline->second.seconds).c_str(), ratio, pair.goal,
                        met ? "met" : "MISSED");
        }
        allMet = allMet && met;
    }
    return allMet ? 0 : 1;
}

}  // namespace giftkeeper::bench
