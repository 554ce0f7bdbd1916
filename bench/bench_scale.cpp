// The scale level (bench/ScaleLevel.h) at its three sizes. Per-frame loop time, load,
// unload and restart times, allocations per frame; bare Bullet's step on the same objects
// and a plain loop over the same per-frame work beside them, with the ratios printed at the
// end. Also: frames that destroy one object in scenes of growing size, and loading levels
// of growing collider counts against parsing their files.
#include "engine/core/Time.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/TypeRegistry.h"

#include "bench/AllocationCounter.h"
#include "bench/BareBulletLevel.h"
#include "bench/Ratios.h"
#include "bench/ScaleLevel.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bench::allocations;

using Bench::BoxAt;
using Bench::CoinAt;
using Bench::LevelContent;
using Bench::LevelFile;
using Bench::Size;
using Bench::Vec;
constexpr float kLength = Bench::kScaleLength;
constexpr int kFrames = Bench::kScaleFrames;

// Coins, boxes and ticking components.
Size SizeOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
            static_cast<int>(state.range(2))};
}
// The same and the track's length, for the loads.
Size LoadSizeOf(const benchmark::State& state) {
    Size s = SizeOf(state);
    s.length = static_cast<float>(state.range(3));
    return s;
}

// The benchmark thread's own processor time, so that other work on the machine does not
// count: the program is single-threaded.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double Seconds(double from) {
    return ThreadSeconds() - from;
}

// ---- the level's frames, and its load, unload and restart ----

void BM_ScaleFrame(benchmark::State& state) {
    const Size size = SizeOf(state);
    LevelContent content(LevelFile(size));
    auto runtime = content.Start();
    runtime->LoadSceneNow(0);
    // The first-frame calls, and everything in the world: a new collider moves over to the
    // broadphase's tree of resting ones after its first two steps.
    runtime->RunFrames(10);
    const std::size_t objectsBefore = runtime->ActiveScene().Objects().size();
    const std::size_t before = allocations;
    for (auto _ : state) {
        runtime->RunFrame();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    state.counters["coins_taken"] =
        static_cast<double>(objectsBefore - runtime->ActiveScene().Objects().size());
}

// Loads, unloads and restarts timed per round; enough rounds that one slow round (the
// machine is shared) does not decide a ratio.
constexpr int kLoadRounds = 10;
const std::string kLoadSuffix = fmt::format("/iterations:{}/manual_time", kLoadRounds);

// Times loading the content's first scene from an empty one, up to its first frames.
void TimeLoads(benchmark::State& state, const LevelContent& content) {
    auto runtime = content.Start();
    for (auto _ : state) {
        runtime->CreateScene("Empty");
        const double start = ThreadSeconds();
        if (!runtime->LoadSceneNow(0)) {
            const auto& error = runtime->LastContentError();
            state.SkipWithError(error ? error->Describe().c_str() : "the level did not load");
            break;
        }
        runtime->RunFrames(2); // into the world
        state.SetIterationTime(Seconds(start));
    }
}

void BM_ScaleLoad(benchmark::State& state) {
    LevelContent content(LevelFile(LoadSizeOf(state)));
    TimeLoads(state, content);
}

void BM_ScaleUnload(benchmark::State& state) {
    LevelContent content(LevelFile(LoadSizeOf(state)));
    auto runtime = content.Start();
    for (auto _ : state) {
        runtime->LoadSceneNow(0);
        runtime->RunFrames(2);
        const double start = ThreadSeconds();
        runtime->CreateScene("Empty");
        state.SetIterationTime(Seconds(start));
    }
}

// The loader's restart: the loaded level replaced by a fresh copy of itself.
void BM_ScaleRestart(benchmark::State& state) {
    LevelContent content(LevelFile(LoadSizeOf(state)));
    auto runtime = content.Start();
    runtime->LoadSceneNow(0);
    runtime->RunFrames(2);
    for (auto _ : state) {
        const double start = ThreadSeconds();
        runtime->LoadScene(runtime->ActiveSceneName());
        runtime->RunFrames(2);
        state.SetIterationTime(Seconds(start));
    }
}

// ---- the baselines beside it ----

// Bare Bullet at its best settings on the same objects: the level's step, per frame (a
// frame of 1/60 s holds 5/6 of a 0.02 s step on average; the ratio weights it so).
void BM_ScaleBareBulletStep(benchmark::State& state) {
    const Size size = SizeOf(state);
    std::vector<glm::vec3> coins, boxes;
    for (int i = 0; i < size.coins; ++i) {
        coins.push_back(CoinAt(size, i));
    }
    for (int i = 0; i < size.boxes; ++i) {
        boxes.push_back(BoxAt(size, i));
        boxes.push_back(BoxAt(size, i) + glm::vec3(0, 0, -1.5f)); // the sensor
    }
    Bench::BareLevel level(coins, boxes, kLength, true, true);
    for (int i = 0; i < 200; ++i) {
        level.Step();
    }
    for (auto _ : state) {
        level.Step();
    }
    benchmark::DoNotOptimize(level.touching);
}

// The same per-frame work in a plain loop over heap objects with a virtual call.
struct Work {
    virtual ~Work() = default;
    virtual void Tick() { ++ticks; }
    long ticks = 0;
};
void BM_ScalePlainLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Work>> work;
    for (int i = 0; i < SizeOf(state).ticks; ++i) {
        work.push_back(std::make_unique<Work>());
    }
    for (auto _ : state) {
        for (const auto& w : work) {
            w->Tick();
        }
    }
    benchmark::DoNotOptimize(work.front()->ticks);
}

void BM_ScaleJsonParse(benchmark::State& state) {
    const std::string text = LevelFile(SizeOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}

#define SCALE_SIZES Args({100, 20, 100})->Args({1000, 100, 1000})->Args({10000, 1000, 10000})
// The loads at both shapes of the level (bench/ScaleLevel.h): dense, the track 620 units long
// at every size, and even, the track growing with the objects; the medium size is the same in
// both.
#define LOAD_SIZES                                                                                 \
    Args({100, 20, 100, 620})                                                                      \
        ->Args({1000, 100, 1000, 620})                                                             \
        ->Args({10000, 1000, 10000, 620})                                                          \
        ->Args({100, 20, 100, 62})                                                                 \
        ->Args({10000, 1000, 10000, 6200})
// The frames also at the empty size: the level's runner, ground, camera and slider alone,
// against bare Bullet's world of the ground and the character.
#define FRAME_SIZES Args({0, 0, 0})->SCALE_SIZES
BENCHMARK(BM_ScaleFrame)->FRAME_SIZES->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaleBareBulletStep)->FRAME_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScalePlainLoop)->SCALE_SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaleLoad)
    ->LOAD_SIZES->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kLoadRounds);
BENCHMARK(BM_ScaleJsonParse)->SCALE_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScaleUnload)
    ->LOAD_SIZES->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kLoadRounds);
BENCHMARK(BM_ScaleRestart)
    ->LOAD_SIZES->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kLoadRounds);

// ---- destroying one object in scenes of growing size ----

// Each frame makes one object and destroys the oldest, in a scene of n objects that are all
// children of one parent and all on a loop. The frames take no time, so no physics step comes
// due and the loop's length costs nothing but what the destruction does with it (frames of a
// microsecond would add up to a step every 20,000 frames, a walk over the whole loop that
// costs more at 100,000 objects than the destruction does); `physics_steps` shows none ran.
struct Stepper final : Engine::Component {
    void OnPhysicsStep() override { ++steps; }
    static inline long steps = 0;
};

void BM_FrameDestroyingOne(benchmark::State& state) {
    Engine::Runtime runtime;
    auto& parent = runtime.CreateObject("Parent");
    std::deque<Engine::Ref<Engine::SceneObject>> made;
    auto make = [&] {
        auto& o = runtime.CreateObject("o", &parent.GetTransform());
        o.AddComponent<Stepper>();
        made.emplace_back(o);
    };
    for (int i = 0; i < state.range(0); ++i) {
        make();
    }
    runtime.RunFrame(0);
    const long stepsBefore = Stepper::steps;
    for (auto _ : state) {
        make();
        runtime.Destroy(*made.front());
        made.pop_front();
        runtime.RunFrame(0);
    }
    state.counters["physics_steps"] = static_cast<double>(Stepper::steps - stepsBefore);
}
BENCHMARK(BM_FrameDestroyingOne)->Arg(1000)->Arg(10000)->Arg(100000);

// ---- loading levels of growing collider counts ----

// Two colliders an object: a scene file holds at most 50,000 objects and 8 MiB.
std::string CollidersFile(int n) {
    std::ostringstream out;
    out << R"({"objects": [)";
    for (int i = 0; i < n / 2; ++i) {
        out << (i ? ",\n" : "\n") << R"(  {"name": "Box", "transform": {"position": )"
            << Vec({static_cast<float>(i % 100) * 2, 0, static_cast<float>(i / 100) * 2})
            << R"(}, "components": [{"type": "BoxCollider"}, {"type": "SphereCollider"}]})";
    }
    out << "]}\n";
    return out.str();
}

void BM_LoadColliders(benchmark::State& state) {
    LevelContent content(CollidersFile(static_cast<int>(state.range(0))));
    TimeLoads(state, content);
}
void BM_ParseColliders(benchmark::State& state) {
    const std::string text = CollidersFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}
BENCHMARK(BM_LoadColliders)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kLoadRounds);
BENCHMARK(BM_ParseColliders)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- the ratios ----

std::string Sized(const std::string& name, const std::string& size) {
    return name + "/" + size +
           (name.find("Load") != std::string::npos || name.find("Unload") != std::string::npos ||
                    name.find("Restart") != std::string::npos
                ? kLoadSuffix
                : "");
}

std::vector<Bench::Ratio> Ratios() {
    const std::string sizes[3] = {"100/20/100", "1000/100/1000", "10000/1000/10000"};
    const double stepsPerFrame = (1.0 / 60.0) / Bench::kStep;
    std::vector<Bench::Ratio> r;
    const std::string large = sizes[2];
    r.push_back({"empty frame / bare Bullet step of the character's world, 0/0/0",
                 {"BM_ScaleFrame/0/0/0/iterations:3600"},
                 {"BM_ScaleBareBulletStep/0/0/0"},
                 {stepsPerFrame},
                 1.5});
    for (const std::string& size : sizes) {
        // At most 1.3 at every size, and 1.2 at the large one.
        r.push_back({"frame / (bare Bullet step + plain loop), " + size,
                     {"BM_ScaleFrame/" + size + "/iterations:3600"},
                     {"BM_ScaleBareBulletStep/" + size, "BM_ScalePlainLoop/" + size},
                     {stepsPerFrame, 1.0},
                     size == large ? 1.2 : 1.3});
    }
    // The loads' sizes with the track's length: even, then dense.
    const std::string loads[2][3] = {
        {"100/20/100/62", "1000/100/1000/620", "10000/1000/10000/6200"},
        {"100/20/100/620", "1000/100/1000/620", "10000/1000/10000/620"}};
    for (const auto& shape : loads) {
        for (int i = 1; i < 3; ++i) {
            for (const char* what : {"BM_ScaleLoad", "BM_ScaleUnload", "BM_ScaleRestart"}) {
                r.push_back(
                    {fmt::format("{} {} / {} (10x the objects)", what, shape[i], shape[i - 1]),
                     {Sized(what, shape[i])},
                     {Sized(what, shape[i - 1])},
                     {},
                     11});
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        r.push_back({"load / json parse, " + sizes[i],
                     {Sized("BM_ScaleLoad", loads[1][i])},
                     {"BM_ScaleJsonParse/" + sizes[i]},
                     {},
                     1.5});
    }
    r.push_back({"frame destroying one, 100000 / 1000 objects",
                 {"BM_FrameDestroyingOne/100000"},
                 {"BM_FrameDestroyingOne/1000"},
                 {},
                 1.2});
    r.push_back({"frame destroying one, 10000 / 1000 objects",
                 {"BM_FrameDestroyingOne/10000"},
                 {"BM_FrameDestroyingOne/1000"},
                 {},
                 1.2});
    const std::string counts[3] = {"1000", "10000", "100000"};
    for (int i = 1; i < 3; ++i) {
        r.push_back({fmt::format("load {} / {} colliders", counts[i], counts[i - 1]),
                     {"BM_LoadColliders/" + counts[i] + kLoadSuffix},
                     {"BM_LoadColliders/" + counts[i - 1] + kLoadSuffix},
                     {},
                     11});
    }
    for (const std::string& c : counts) {
        r.push_back({"load / json parse, " + c + " colliders",
                     {"BM_LoadColliders/" + c + kLoadSuffix},
                     {"BM_ParseColliders/" + c},
                     {},
                     1.5});
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    return Bench::RunWithRatios(argc, argv, Ratios());
}
