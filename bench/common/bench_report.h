// The console reporter every benchmark here uses: it prints as usual and keeps the median wall
// time of each benchmark run with repetitions, so that main() can print the ratios against the
// peer measured in the same run once all of them are done.
//
//     hueleaf::bench::MedianReporter reporter;
//     benchmark::RunSpecifiedBenchmarks(&reporter);
//     if (auto ratio = reporter.Ratio("save/hueleaf", "save/peer")) std::printf("%.2f\n", *ratio);
//
// A benchmark's median is recorded only when it ran with Repetitions(n) and without an error.
// Times are in the benchmark's own unit (its Unit(...)).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hueleaf::bench {

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> medians;  // benchmark name -> median real time, benchmark's unit

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median of `name`, or none when it did not run (or failed).
    std::optional<double> Median(const std::string& name) const {
        const auto it = medians.find(name);
        if (it == medians.end()) return std::nullopt;
        return it->second;
    }

    // ours / peer, or none when either is missing or the peer took no time.
    std::optional<double> Ratio(const std::string& ours, const std::string& peer) const {
        const auto a = Median(ours);
        const auto b = Median(peer);
        if (!a || !b || *b <= 0) return std::nullopt;
        return *a / *b;
    }
};

// The settings of a benchmark timed as whole runs in milliseconds of wall time: `iterations` runs
// a repetition, `repetitions` repetitions, only their aggregates reported (the median is what
// MedianReporter keeps).
inline benchmark::internal::Benchmark* WallMilliseconds(benchmark::internal::Benchmark* b, int iterations,
                                                        int repetitions) {
    return b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

}  // namespace hueleaf::bench
