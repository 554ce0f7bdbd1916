// Callback raises against a plain loop over std::function, and the cost of one headless
// frame with components that have per-frame work against components that have none.
#include "engine/core/Callback.h"
#include "engine/runtime/Runtime.h"

#include "bench/AllocationCounter.h"
#include "bench/Ratios.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using Bench::allocations;

struct Counter : Engine::Component {
    long hits = 0;
    void Hit(int v) { hits += v; }
};

struct Worker : Engine::Component {
    long work = 0;
    void OnFrame() override { ++work; }
};

struct Passive : Engine::Component {};

void BM_CallbackListRaise(benchmark::State& state) {
    Engine::Runtime runtime;
    std::vector<Counter*> counters;
    Engine::CallbackList<int> list;
    for (int i = 0; i < state.range(0); ++i) {
        auto* c = runtime.CreateObject("c").AddComponent<Counter>();
        list.Subscribe<&Counter::Hit>(c);
        counters.push_back(c);
    }
    const std::size_t before = allocations;
    for (auto _ : state) {
        list.Raise(1);
    }
    state.counters["allocs_per_raise"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(counters.front()->hits);
}
BENCHMARK(BM_CallbackListRaise)->Arg(1)->Arg(10)->Arg(1000);

void BM_StdFunctionLoop(benchmark::State& state) {
    Engine::Runtime runtime;
    std::vector<Counter*> counters;
    std::vector<std::function<void(int)>> list;
    for (int i = 0; i < state.range(0); ++i) {
        auto* c = runtime.CreateObject("c").AddComponent<Counter>();
        list.emplace_back([c](int v) { c->Hit(v); });
        counters.push_back(c);
    }
    for (auto _ : state) {
        for (const auto& f : list) {
            f(1);
        }
    }
    benchmark::DoNotOptimize(counters.front()->hits);
}
BENCHMARK(BM_StdFunctionLoop)->Arg(1)->Arg(10)->Arg(1000);

template <class T> void BM_Frame(benchmark::State& state) {
    Engine::Runtime runtime;
    for (int i = 0; i < state.range(0); ++i) {
        runtime.CreateObject("o").AddComponent<T>();
    }
    runtime.RunFrames(2); // first-frame calls are behind us
    const std::size_t before = allocations;
    for (auto _ : state) {
        runtime.RunFrame();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Frame, Worker)->Arg(10000)->Name("BM_Frame_10000_with_per_frame_work");
BENCHMARK_TEMPLATE(BM_Frame, Passive)->Arg(10000)->Name("BM_Frame_10000_without_per_frame_work");
BENCHMARK_TEMPLATE(BM_Frame, Passive)->Arg(0)->Name("BM_Frame_empty");

} // namespace

int main(int argc, char** argv) {
    std::vector<Bench::Ratio> ratios;
    for (const char* n : {"1", "10", "1000"}) {
        ratios.push_back({std::string("callback raise / std::function loop, ") + n + " subscribers",
                          {std::string("BM_CallbackListRaise/") + n},
                          {std::string("BM_StdFunctionLoop/") + n},
                          {},
                          1.2});
    }
    return Bench::RunWithRatios(argc, argv, ratios);
}
