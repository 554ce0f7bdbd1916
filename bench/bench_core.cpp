// Callback raises against a plain loop over std::function, the cost of one headless frame
// with components that have per-frame work against components that have none, and what
// the frame loop costs a component against a plain loop making the same calls.
#include "engine/core/Callback.h"
#include "engine/runtime/Runtime.h"

#include "bench/AllocationCounter.h"
#include "bench/Ratios.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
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
    // As the engine's lists are (statics, members), the list is one a subscriber could
    // reach: a raise keeps its bookkeeping in memory rather than in registers.
    benchmark::DoNotOptimize(&list);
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
    benchmark::DoNotOptimize(&list); // reachable as well, as a program's own list would be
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
BENCHMARK_TEMPLATE(BM_Frame, Worker)->Arg(1000)->Name("BM_Frame_1000_with_per_frame_work");
BENCHMARK_TEMPLATE(BM_Frame, Passive)->Arg(10000)->Name("BM_Frame_10000_without_per_frame_work");
BENCHMARK_TEMPLATE(BM_Frame, Passive)->Arg(0)->Name("BM_Frame_empty");

// The same components' frame calls in a plain loop: what the frame loop's walk is measured
// against, without the rest of the frame.
void BM_PlainLoopOverComponents(benchmark::State& state) {
    Engine::Runtime runtime;
    std::vector<Engine::Component*> workers;
    for (int i = 0; i < state.range(0); ++i) {
        workers.push_back(runtime.CreateObject("o").AddComponent<Worker>());
    }
    for (auto _ : state) {
        for (Engine::Component* w : workers) {
            w->OnFrame();
        }
    }
    benchmark::DoNotOptimize(static_cast<Worker*>(workers.front())->work);
}
BENCHMARK(BM_PlainLoopOverComponents)->Arg(1000)->Arg(10000);

// The same number of calls in a plain loop over small heap objects made one after another,
// as a program without an engine would have them: an interface with more than one kind of
// object behind it, so the compiler has to make each call.
struct Ticking {
    virtual ~Ticking() = default;
    virtual void Tick() = 0;
};
struct Work final : Ticking {
    void Tick() override { ++ticks; }
    long ticks = 0;
};
struct Idle final : Ticking {
    void Tick() override {}
};
void BM_PlainLoopOverObjects(benchmark::State& state) {
    std::vector<std::unique_ptr<Ticking>> work;
    for (int i = 0; i < state.range(0); ++i) {
        work.push_back(std::make_unique<Work>());
    }
    // Another kind exists, as in any program with such a list: without it the compiler
    // knows every object is a Work and replaces each call by its body.
    const std::unique_ptr<Ticking> idle = std::make_unique<Idle>();
    benchmark::DoNotOptimize(idle.get());
    for (auto _ : state) {
        for (const auto& w : work) {
            w->Tick();
        }
    }
    benchmark::DoNotOptimize(static_cast<Work*>(work.front().get())->ticks);
}
BENCHMARK(BM_PlainLoopOverObjects)->Arg(1000)->Arg(10000);

// The same loop over one kind the compiler sees whole: no calls are left, only the
// increments of each object's counter in a row.
struct Counted {
    virtual ~Counted() = default;
    virtual void Tick() { ++ticks; }
    long ticks = 0;
};
void BM_PlainLoopOverObjectsInlined(benchmark::State& state) {
    std::vector<std::unique_ptr<Counted>> work;
    for (int i = 0; i < state.range(0); ++i) {
        work.push_back(std::make_unique<Counted>());
    }
    for (auto _ : state) {
        for (const auto& w : work) {
            w->Tick();
        }
    }
    benchmark::DoNotOptimize(work.front()->ticks);
}
BENCHMARK(BM_PlainLoopOverObjectsInlined)->Arg(1000)->Arg(10000);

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
    // The frame with n components that have per-frame work, less the empty frame, is what
    // the loop costs them.
    const std::pair<const char*, const char*> plain[] = {
        {"BM_PlainLoopOverComponents", "the same components"},
        {"BM_PlainLoopOverObjects", "small objects"},
        {"BM_PlainLoopOverObjectsInlined", "small objects, calls inlined"}};
    for (const auto& [run, what] : plain) {
        for (const char* n : {"1000", "10000"}) {
            ratios.push_back(
                {fmt::format("frame loop / plain loop over {}, {} calls", what, n),
                 {fmt::format("BM_Frame_{}_with_per_frame_work/{}", n, n), "BM_Frame_empty/0"},
                 {fmt::format("{}/{}", run, n)},
                 {},
                 2.0,
                 {1.0, -1.0}});
        }
    }
    return Bench::RunWithRatios(argc, argv, ratios);
}
