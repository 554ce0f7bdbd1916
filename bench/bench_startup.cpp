// Start-up to the first frame against the loads it cannot do without: the program's start
// (project, build-list check, runtime, bootstrap, the first frame of the first level)
// against loading the bootstrap and the first level in a runtime that exists already. The
// start-up may take at most twice those loads. A player's start finds the check of the
// content it plays recorded in its data folder; the start that has to check every scene
// (the first after an install or a change of content) is measured beside it.
#include "engine/host/BuildListCheck.h"
#include "engine/host/ContentDigest.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr int kMaxFramesToTheLevel = 10;

std::filesystem::path FreshFolder() {
    std::random_device rd;
    return std::filesystem::temp_directory_path() / ("runner-bench-" + std::to_string(rd()));
}

Engine::RuntimeConfig Config(const std::filesystem::path& data) {
    Engine::RuntimeConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.dataDir = data;
    return config;
}

// As the program starts: the project, its check, the runtime, the bootstrap, then frames
// until the first level has had its first. Nothing when it does not get there.
std::unique_ptr<Engine::Runtime> StartUp(const std::filesystem::path& data,
                                         const std::filesystem::path& record) {
    Engine::Project project = Engine::Project::Load(RUNNER_CONTENT_DIR);
    if (!Engine::ValidateBuildList(project, record).empty()) {
        return nullptr;
    }
    auto runtime = std::make_unique<Engine::Runtime>(Config(data), std::move(project));
    if (!runtime->LoadSceneNow(0)) {
        return nullptr;
    }
    for (int i = 0; i < kMaxFramesToTheLevel && runtime->ActiveSceneIndex() == 0; ++i) {
        runtime->RunFrame();
    }
    return runtime->ActiveSceneIndex() == 0 ? nullptr : std::move(runtime);
}

// The runtime's end is not part of a start, so each run is timed by hand, in processor time.
void Measure(benchmark::State& state, bool recorded) {
    const std::filesystem::path data = FreshFolder();
    const std::filesystem::path record = recorded ? data / "content-check" : "";
    // Untimed: the first start makes the save and, when recorded, the record.
    if (!StartUp(data, record)) {
        state.SkipWithError("the bundled content did not start");
        return;
    }
    for (auto _ : state) {
        const double start = Bench::ThreadSeconds();
        const std::unique_ptr<Engine::Runtime> runtime = StartUp(data, record);
        state.SetIterationTime(Bench::ThreadSeconds() - start);
        if (!runtime) {
            state.SkipWithError("the bundled content did not start");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}

void BM_StartUpToTheFirstFrame(benchmark::State& state) {
    Measure(state, true);
}
BENCHMARK(BM_StartUpToTheFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUpCheckingEveryScene(benchmark::State& state) {
    Measure(state, false);
}
BENCHMARK(BM_StartUpCheckingEveryScene)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a start with its record spends on telling the content unchanged.
void BM_ContentDigest(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine::ContentDigest(RUNNER_CONTENT_DIR));
    }
}
BENCHMARK(BM_ContentDigest)->Unit(benchmark::kMillisecond);

void BM_LoadBootstrapAndFirstLevel(benchmark::State& state) {
    const std::filesystem::path data = FreshFolder();
    int level = -1;
    if (const auto started = StartUp(data, "")) {
        level = started->ActiveSceneIndex();
    } else {
        state.SkipWithError("the bundled content did not start");
        return;
    }
    {
        Engine::Runtime runtime(Config(data));
        for (auto _ : state) {
            if (!runtime.LoadSceneNow(0) || !runtime.LoadSceneNow(level)) {
                state.SkipWithError("a load failed");
                break;
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_LoadBootstrapAndFirstLevel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::string loads = "BM_LoadBootstrapAndFirstLevel";
    return Bench::RunWithRatios(argc, argv,
                                {{"start-up to the first frame / loading bootstrap and level",
                                  {"BM_StartUpToTheFirstFrame/manual_time"},
                                  {loads},
                                  {},
                                  2.0},
                                 {"start-up checking every scene / the same loads",
                                  {"BM_StartUpCheckingEveryScene/manual_time"},
                                  {loads},
                                  {},
                                  0}});
}
