// Runs the registered benchmarks and prints one line per pair: a figure, its baseline measured
// side by side in the same binary, their ratio and the goal.
#pragma once

#include <string>
#include <vector>

namespace giftkeeper::bench {

struct Pair {
    std::string title;
    std::string figure;  // benchmark names
    std::string baseline;
    double goal;          // the ratio may not exceed it; for memory pairs, the MiB difference
    bool memory = false;  // compares the "peak_rss" counters (bytes) as a difference
};

// Google Benchmark's command line is accepted; by default every benchmark runs five times,
// figures and baselines interleaved, and the medians are compared. Exits non-zero when a goal
// is missed.
int RunPairs(int argc, char** argv, const std::vector<Pair>& pairs);

}  // namespace giftkeeper::bench
