// The headless autopilot against the game it plays: the same frames of play from the
// bootstrap on (the tutorials, then the levels), once timing the autopilot's share of each
// frame and once the rest of the frame, the game's logic, its physics and its interface.
// The autopilot must cost at most as much as the game it drives.
#include "app/Autopilot.h"
#include "engine/input/Input.h"
#include "engine/runtime/Runtime.h"

#include "bench/AllocationCounter.h"
#include "bench/Ratios.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

using Bench::ThreadSeconds;

// The autopilot as the runtime's input device, with the processor time of its polls added
// up (the input system polls it once a frame).
class TimedAutopilot final : public Engine::InputDevice {
public:
    bool TouchSupported() const override { return pilot_.TouchSupported(); }
    bool MousePresent() const override { return pilot_.MousePresent(); }
    int TouchCount() const override { return pilot_.TouchCount(); }
    glm::vec2 TouchPosition(int index) const override { return pilot_.TouchPosition(index); }
    bool MouseButtonHeld(int button) const override { return pilot_.MouseButtonHeld(button); }
    glm::vec2 MousePosition() const override { return pilot_.MousePosition(); }
    void Poll(Engine::Runtime& runtime, std::vector<Engine::PointerEvent>& events) override {
        const double start = ThreadSeconds();
        pilot_.Poll(runtime, events);
        seconds += ThreadSeconds() - start;
    }
    double seconds = 0;

private:
    Runner::Autopilot pilot_;
};

// Plays the bundled game with the autopilot for the benchmark's frames; each iteration is
// one frame, timed as the autopilot's share or as the rest.
void PlayWithAutopilot(benchmark::State& state, bool timeAutopilot) {
    std::random_device rd;
    const auto data =
        std::filesystem::temp_directory_path() / ("runner-bench-" + std::to_string(rd()));
    {
        Engine::RuntimeConfig config;
        config.contentDir = RUNNER_CONTENT_DIR;
        config.dataDir = data;
        Engine::Runtime runtime(config);
        auto device = std::make_unique<TimedAutopilot>();
        TimedAutopilot& pilot = *device;
        runtime.GetSystem<Engine::InputSystem>()->SetDevice(std::move(device));
        if (!runtime.LoadSceneNow(0)) {
            state.SkipWithError("the bundled bootstrap does not load");
            return;
        }
        runtime.RunFrames(3);
        for (auto _ : state) {
            const double polled = pilot.seconds;
            const double start = ThreadSeconds();
            runtime.RunFrame();
            const double frame = ThreadSeconds() - start;
            const double autopilot = pilot.seconds - polled;
            state.SetIterationTime(timeAutopilot ? autopilot : frame - autopilot);
        }
        state.counters["scene_at_end"] = runtime.ActiveSceneIndex();
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}

void BM_Autopilot(benchmark::State& state) {
    PlayWithAutopilot(state, true);
}
void BM_GameUnderAutopilot(benchmark::State& state) {
    PlayWithAutopilot(state, false);
}
constexpr int kFrames = 20000;
BENCHMARK(BM_Autopilot)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameUnderAutopilot)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const std::string suffix = "/iterations:" + std::to_string(kFrames) + "/manual_time";
    return Bench::RunWithRatios(argc, argv,
                                {{"autopilot / the game it plays, per frame",
                                  {"BM_Autopilot" + suffix},
                                  {"BM_GameUnderAutopilot" + suffix},
                                  {},
                                  1.0}});
}
