#pragma once

// A console reporter that also remembers every run's time (the median of its repetitions
// when it is repeated), and a main that prints chosen ratios of them after the runs: goals
// are stated as ratios within one run. The ratios use
// processor time (manual times are measured as the thread's processor time too), so that a
// busy machine does not skew them; a program whose work runs in other processes times by
// wall clock and says so above its ratios.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Bench {

// The processor time of the calling thread, for runs timed by hand.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall-clock time, for work that is not all on the calling thread (child processes).
inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Ratio {
    std::string label;
    std::vector<std::string> over;  // runs summed above the line, each times its weight
    std::vector<std::string> under; // runs summed below it, each times its weight
    std::vector<double> underWeights;
    double goal = 0; // the ratio must stay at or below this; 0 for none
    // Weights of the runs above the line (1 when missing): -1 takes a run's time away, as
    // the frame without the work from the frame with it.
    std::vector<double> overWeights = {};
};

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions, the median of them stands for the run.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type == Run::RT_Iteration || median) && !run.error_occurred) {
                benchmark::BenchmarkName id = run.run_name;
                id.repetitions.clear();
                const std::string name = id.str();
                if (run.run_type == Run::RT_Iteration && medians_.count(name) > 0) {
                    continue;
                }
                const bool manual = name.find("manual_time") != std::string::npos;
                const double t = manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
                seconds_[name] = t / benchmark::GetTimeUnitMultiplier(run.time_unit);
                if (median) {
                    medians_.insert(name);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::vector<Ratio>& ratios, const char* clock = nullptr) const {
        if (clock != nullptr) {
            std::printf("\nRatios (same run; %s)\n", clock);
        } else {
            std::printf("\nRatios (same run)\n");
        }
        for (const Ratio& r : ratios) {
            double top = 0, bottom = 0;
            bool complete = true;
            for (std::size_t i = 0; i < r.over.size(); ++i) {
                const double w = i < r.overWeights.size() ? r.overWeights[i] : 1.0;
                complete = complete && Add(r.over[i], w, top);
            }
            for (std::size_t i = 0; i < r.under.size(); ++i) {
                const double w = i < r.underWeights.size() ? r.underWeights[i] : 1.0;
                complete = complete && Add(r.under[i], w, bottom);
            }
            if (!complete || bottom <= 0) {
                std::printf("  %-58s (not run)\n", r.label.c_str());
                continue;
            }
            const double ratio = top / bottom;
            if (r.goal > 0) {
                std::printf("  %-58s %8.2f  goal <= %.2f  %s\n", r.label.c_str(), ratio, r.goal,
                            ratio <= r.goal ? "met" : "MISSED");
            } else {
                std::printf("  %-58s %8.2f\n", r.label.c_str(), ratio);
            }
        }
    }

private:
    bool Add(const std::string& name, double weight, double& sum) const {
        auto it = seconds_.find(name);
        if (it == seconds_.end()) {
            return false;
        }
        sum += weight * it->second;
        return true;
    }
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

// Runs the registered benchmarks (honouring the usual flags) and prints the ratios.
// `clock`: what the runs' times are when it is not processor time, printed with the ratios.
inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                         const char* clock = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(ratios, clock);
    benchmark::Shutdown();
    return 0;
}

} // namespace Bench
