// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the registered benchmarks and prints one line per pair: a figure, its baseline measured
// side by side in the same binary, their ratio and the goal.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace giftkeeper::bench {

// One piece of timed work, and what has to be done before each run of it, untimed.
struct Work {
    std::function<void()> Run;
    std::function<void()> Prepare = {};
};

// Runs a figure's work and its baseline's in turn, one run of each per iteration, first one and
// then the other first, each on a clock of its own: whatever else the machine does meanwhile,
// a disk busy with another's writes above all, falls on both alike. Their mean times per run are
// what a Pair `InTurn` compares.
void TimeInTurn(benchmark::State& state, const Work& figure, const Work& baseline);

struct Pair {
    std::string Title;
    std::string Figure;    // benchmark names
    std::string Baseline;  // for a pair in turn, what the baseline is
    double Goal;           // the ratio may not exceed it; for memory pairs, the MiB difference
    bool Memory = false;   // compares the "peak_rss" counters (bytes) as a difference
    bool InTurn = false;   // figure names one benchmark that times both sides with TimeInTurn
    // Compares the instructions of one run of each, counted by the counter given to RunPairs;
    // the times are shown beside them. For work whose wall time a busy machine makes too noisy
    // to judge, while its instruction count stays put.
    bool Instructions = false;
};

// The instructions that one run of a benchmark's work executes, or nothing when they could not
// be counted (the counter says why).
using InstructionCounter = std::function<std::optional<double>(const std::string& benchmark)>;

// Google Benchmark's command line is accepted; by default every benchmark runs five times,
// figures and baselines interleaved, and the medians are compared. Exits non-zero when a goal
// is missed. A pair is compared only when both its sides ran, so a filter chooses pairs too.
int RunPairs(int argc, char** argv, const std::vector<Pair>& pairs,
             const InstructionCounter& countInstructions = {});

}  // namespace giftkeeper::bench
