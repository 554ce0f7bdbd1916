// Start-up to the first frame against the loads it cannot do without: the program's start
// (project, build-list check, runtime, bootstrap, the first frame of the first level)
// against loading the bootstrap and the first level in a runtime that exists already. The
// start-up may take at most twice those loads. Each kind of start is measured: with the
// check recorded in the data folder (a player's later starts), with the record the install
// makes beside the content (the first start after an install, and tool runs), the first
// after a change of content (the record no longer matches: every scene is loaded, then the
// record is written again), and with no record at all.
#include "engine/host/BuildListCheck.h"
#include "engine/host/ContentDigest.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/WholeFile.h"

#include "bench/Ratios.h"
#include "bench/StartUp.h"
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder() {
    std::random_device rd;
    return fs::temp_directory_path() / ("runner-bench-" + std::to_string(rd()));
}

// The bundled content as an install leaves it: a copy with its record beside it.
struct Installed {
    Installed() {
        fs::create_directories(root);
        fs::copy(RUNNER_CONTENT_DIR, Content(), fs::copy_options::recursive);
        const auto made = Engine::RecordBuildListCheck(Engine::Project::Load(Content()), Record());
        ok = made.errors.empty() && !made.problem;
    }
    ~Installed() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Content() const { return root / "content"; }
    fs::path Record() const { return Engine::ShippedRecord(Content()); }
    fs::path root = FreshFolder();
    bool ok = false;
};

const Installed& TheInstall() {
    static const Installed installed;
    return installed;
}

enum class Start { Recorded, Installed, AfterAContentChange, Unrecorded };

// The runtime's end is not part of a start, so each run is timed by hand, in processor time.
void Measure(benchmark::State& state, Start kind) {
    const Installed& installed = TheInstall();
    if (!installed.ok) {
        state.SkipWithError("the bundled content does not pass its check");
        return;
    }
    const fs::path data = FreshFolder();
    Engine::CheckRecords records;
    if (kind == Start::Installed) {
        records.shipped = installed.Record();
    }
    if (kind != Start::Unrecorded) {
        records.kept = data / "content-check";
    }
    // Untimed: the first start makes the save and, when kept, the data folder's record.
    if (!Bench::StartUp(installed.Content(), data, records)) {
        state.SkipWithError("the bundled content did not start");
        return;
    }
    for (auto _ : state) {
        if (kind == Start::AfterAContentChange) {
            // As left by the content before the change.
            Engine::WriteWholeFile(records.kept, "runner content check\nprogram 0\ncontent 0\n");
        }
        const double start = Bench::ThreadSeconds();
        const auto runtime = Bench::StartUp(installed.Content(), data, records);
        state.SetIterationTime(Bench::ThreadSeconds() - start);
        if (!runtime) {
            state.SkipWithError("the bundled content did not start");
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}

void BM_StartUpToTheFirstFrame(benchmark::State& state) {
    Measure(state, Start::Recorded);
}
BENCHMARK(BM_StartUpToTheFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUpInstalled(benchmark::State& state) {
    Measure(state, Start::Installed);
}
BENCHMARK(BM_StartUpInstalled)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUpAfterAContentChange(benchmark::State& state) {
    Measure(state, Start::AfterAContentChange);
}
BENCHMARK(BM_StartUpAfterAContentChange)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUpCheckingEveryScene(benchmark::State& state) {
    Measure(state, Start::Unrecorded);
}
BENCHMARK(BM_StartUpCheckingEveryScene)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a start with a record spends on telling the content unchanged.
void BM_ContentDigest(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine::ContentDigest(TheInstall().Content()));
    }
}
BENCHMARK(BM_ContentDigest)->Unit(benchmark::kMillisecond);

void BM_LoadBootstrapAndFirstLevel(benchmark::State& state) {
    const fs::path content = TheInstall().Content();
    const fs::path data = FreshFolder();
    int level = -1;
    if (const auto started = Bench::StartUp(content, data, {})) {
        level = started->ActiveSceneIndex();
    } else {
        state.SkipWithError("the bundled content did not start");
        return;
    }
    {
        Engine::RuntimeConfig config;
        config.contentDir = content;
        config.dataDir = data;
        Engine::Runtime runtime(config);
        for (auto _ : state) {
            // As a start loads them: nothing read by an earlier load (materials, clips,
            // meshes) is at hand.
            state.PauseTiming();
            Engine::ClearRuntimeCaches();
            state.ResumeTiming();
            if (!runtime.LoadSceneNow(0) || !runtime.LoadSceneNow(level)) {
                state.SkipWithError("a load failed");
                break;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}
BENCHMARK(BM_LoadBootstrapAndFirstLevel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::string loads = "BM_LoadBootstrapAndFirstLevel";
    return Bench::RunWithRatios(argc, argv,
                                {{"start-up, checked before (data folder) / bootstrap and level",
                                  {"BM_StartUpToTheFirstFrame/manual_time"},
                                  {loads},
                                  {},
                                  2.0},
                                 {"start-up, installed (record beside the content) / the same",
                                  {"BM_StartUpInstalled/manual_time"},
                                  {loads},
                                  {},
                                  2.0},
                                 {"start-up after a change of content / the same",
                                  {"BM_StartUpAfterAContentChange/manual_time"},
                                  {loads},
                                  {},
                                  2.0},
                                 {"start-up with no record / the same",
                                  {"BM_StartUpCheckingEveryScene/manual_time"},
                                  {loads},
                                  {},
                                  0}});
}
