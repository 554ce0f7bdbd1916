#pragma once

// The processor time of the thread that runs the game, natively and in the web build under
// Node, for the programs timed by hand without the benchmark library (Google Benchmark has no
// web build): scale_frames and start_times.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Bench {

#ifdef __EMSCRIPTEN__
// Node has no clock of one thread's processor time; the kernel's account of the main thread
// (its run time in nanoseconds) is read instead. -1 where there is none.
// clang-format off
EM_JS(double, RunnerMainThreadNanoseconds, (), {
    try {
        const text = require("fs").readFileSync("/proc/self/task/" + process.pid + "/schedstat", "utf8");
        return Number(text.split(" ")[0]);
    } catch (e) {
        return -1;
    }
});
// clang-format on
#endif

// In seconds (under Node, the main thread's, where the WebAssembly runs; V8's compiler
// threads are not the game's cost); none where it cannot be read.
inline std::optional<double> MainThreadSeconds() {
#ifdef __EMSCRIPTEN__
    const double ns = RunnerMainThreadNanoseconds();
    if (ns < 0) {
        return std::nullopt;
    }
    return ns * 1e-9;
#else
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) {
        return std::nullopt;
    }
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace Bench
