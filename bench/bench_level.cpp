// Frames of the first bundled level while the character runs and the finger drags: the
// whole game's steady per-frame path, which must not allocate.
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/input/SimulatedInput.h"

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
        runtime.LoadSceneNow(0);
        runtime.RunFrames(3); // the bootstrap loads the first level
        finger.Press({540, 900});
        runtime.RunFrames(30); // the press starts the level; everything has subscribed
        float x = 540;
        float dx = 2;
        const std::size_t before = allocations;
        std::size_t reloads = 0; // allocations of the restarts, which are not frames of play
        int frames = 0;
        for (auto _ : state) {
            // Back and forth inside the corridor, and never long enough to reach the finish.
            x += dx;
            if (x > 640 || x < 440) {
                dx = -dx;
            }
            finger.Move({x, 900});
            runtime.RunFrame();
            // The finish is some 600 frames away: start again well before it.
            if (++frames == 400) {
                state.PauseTiming();
                const std::size_t reloadStart = allocations;
                runtime.LoadScene(1); // back to the start of the level
                runtime.RunFrame();
                finger.Release();
                runtime.RunFrame();
                finger.Press({540, 900});
                runtime.RunFrames(5);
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
