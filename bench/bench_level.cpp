// Frames of the bundled Level1 while the character runs and the finger drags: the
// whole game's steady per-frame path, which must not allocate.
#include "engine/input/Input.h"
#include "engine/input/SimulatedInput.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "engine/store/SettingsStore.h"

#include "bench/AllocationCounter.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

namespace {

using Bench::allocations;

void BM_LevelFrame(benchmark::State& state) {
    std::random_device rd;
    const auto data =
        std::filesystem::temp_directory_path() / ("runner-bench-" + std::to_string(rd()));
    {
        Engine::RuntimeConfig config;
        config.contentDir = RUNNER_CONTENT_DIR;
        config.dataDir = data;
        Engine::Runtime runtime(config);
        auto device = std::make_unique<Engine::SimulatedInput>(Engine::SimulatedInput::Kind::Touch);
        Engine::SimulatedInput& finger = *device;
        runtime.GetSystem<Engine::InputSystem>()->SetDevice(std::move(device));
        // The tutorials come first in the build list; a saved game that stands at Level1
        // skips them. A level's id is its place in the build list on the first pass.
        const int level = runtime.GetProject().SceneIndex("Level1");
        if (level < 0) {
            state.SkipWithError("the bundled build list has no Level1");
            return;
        }
        runtime.Store().SetInt("LevelId", level);
        runtime.LoadSceneNow(0);
        runtime.RunFrames(3); // the bootstrap loads the saved level
        if (runtime.ActiveSceneName() != "Level1") {
            state.SkipWithError("the bootstrap did not load Level1");
            return;
        }
        finger.Press({540, 900});
        runtime.RunFrames(30); // the press starts the level; everything has subscribed
        float x = 540;
        float dx = 2;
        // Back and forth inside the corridor, and never long enough to reach the block.
        const auto frame = [&] {
            x += dx;
            if (x > 640 || x < 440) {
                dx = -dx;
            }
            finger.Move({x, 900});
            runtime.RunFrame();
        };
        const auto restart = [&] {
            runtime.LoadScene(level); // back to the start of the level
            runtime.RunFrame();
            finger.Release();
            runtime.RunFrame();
            finger.Press({540, 900});
            runtime.RunFrames(5);
        };
        // The block across the track is some 240 frames away: each round of 200 frames starts
        // again before it. One round first, untimed: the first coin of a fresh save adds the
        // balance's key to the settings, once for good.
        constexpr int kRound = 200;
        for (int i = 0; i < kRound; ++i) {
            frame();
        }
        restart();
        int frames = 0;
        const std::size_t before = allocations;
        std::size_t reloads = 0; // allocations of the restarts, which are not frames of play
        for (auto _ : state) {
            frame();
            if (++frames == kRound) {
                state.PauseTiming();
                const std::size_t reloadStart = allocations;
                restart();
                frames = 0;
                reloads += allocations - reloadStart;
                state.ResumeTiming();
            }
        }
        state.counters["allocs_per_frame"] = static_cast<double>(allocations - before - reloads) /
                                             static_cast<double>(state.iterations());
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_LevelFrame)->Iterations(1000);

} // namespace

BENCHMARK_MAIN();
