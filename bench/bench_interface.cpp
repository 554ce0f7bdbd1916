// Frames of a level's interface: the input surface, the gate, the panels, the progress bar,
// the cursor marker and the combo text, with a finger held and dragging, and with nothing
// held. The interface must not allocate in the steady per-frame path.
#include "engine/input/Input.h"
#include "engine/input/SimulatedInput.h"
#include "engine/runtime/Runtime.h"
#include "game/Shared/LevelInfo.h"
#include "game/Shared/Player.h"

#include "bench/AllocationCounter.h"
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

namespace {

using Bench::allocations;

// A content folder holding the bundled interface and a level made of it alone, so that
// the numbers are the interface's and not the rest of a level's.
class InterfaceContent {
public:
    InterfaceContent() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("runner-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_ / "prefabs");
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::copy_file(std::filesystem::path(RUNNER_CONTENT_DIR) / "prefabs" /
                                       "Interface.json",
                                   dir_ / "prefabs" / "Interface.json");
        std::ofstream(dir_ / "project.json")
            << R"({"scenes": ["scenes/Ui.json"], "tags": ["Player"]})";
        std::ofstream(dir_ / "scenes" / "Ui.json") << R"({"objects": [
            {"name": "LevelInfo", "components": [{"type": "Shared.LevelInfo"}]},
            {"name": "Character", "tag": "Player", "transform": {"position": [0, 0, 10]},
             "components": [{"type": "Shared.Player"}]},
            {"name": "Finish", "transform": {"position": [0, 0, 100]}},
            {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
            {"prefab": "prefabs/Interface.json", "name": "Interface"}]})";
    }
    ~InterfaceContent() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

void BM_InterfaceFrame(benchmark::State& state) {
    const bool held = state.range(0) != 0;
    InterfaceContent content;
    Engine::RuntimeConfig config;
    config.contentDir = content.Dir();
    Engine::Runtime runtime(config);
    auto device = std::make_unique<Engine::SimulatedInput>(Engine::SimulatedInput::Kind::Touch);
    Engine::SimulatedInput& finger = *device;
    runtime.GetSystem<Engine::InputSystem>()->SetDevice(std::move(device));
    runtime.LoadSceneNow(0);
    Engine::Transform& player = Shared::LevelInfo::Player->GetTransform();
    Shared::LevelInfo::FinishTransform = &runtime.ActiveScene().Find("Finish")->GetTransform();
    // Start the level, then settle: the first frames subscribe and lay out.
    finger.Press({540, 900});
    runtime.RunFrames(2);
    if (!held) {
        finger.Release();
    }
    runtime.RunFrames(30);
    float x = 540;
    float z = 10;
    const std::size_t before = allocations;
    for (auto _ : state) {
        if (held) {
            x = x > 900 ? 200 : x + 3;
            finger.Move({x, 900});
        }
        z += 0.01f;
        player.SetPosition({0, 0, z});
        runtime.RunFrame();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InterfaceFrame)->Arg(1)->Name("BM_InterfaceFrame_dragging");
BENCHMARK(BM_InterfaceFrame)->Arg(0)->Name("BM_InterfaceFrame_idle");

} // namespace

BENCHMARK_MAIN();
