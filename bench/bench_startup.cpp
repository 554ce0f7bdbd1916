// Start-up to the first frame against the loads it cannot do without: the program's start
// (project, build-list check, runtime, bootstrap, the first frame of the first level)
// against loading the bootstrap and the first level in a runtime that exists already. The
// start-up may take at most twice those loads. Each kind of start is measured: with the
// check recorded in the data folder (a player's later starts), with the record the install
// makes beside the content (the first start after an install, and tool runs), the first
// after a change of one level's file (that level is loaded again, then the record is written
// again), the first after a change of a prefab every level places (every level is loaded
// again), and with no record at all. A start loads the scenes it checks in child processes
// (on Linux), so every start and the loads are timed in wall-clock time, which sees the
// children's work as the player waits for it; the thread's processor time would leave it out.
#include "engine/host/BuildListCheck.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/RegularFile.h"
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

enum class Start { Recorded, Installed, AfterALevelChange, AfterASharedPrefabChange, Unrecorded };

// The file a start of `kind` finds changed since the record, or "".
const char* Changed(Start kind) {
    switch (kind) {
    case Start::AfterALevelChange:
        return "scenes/Level5.json"; // not the level the start loads
    case Start::AfterASharedPrefabChange:
        return "prefabs/Coin.json";
    default:
        return "";
    }
}

// The runtime's end is not part of a start, so each run is timed by hand, in wall-clock time
// (the children included).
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
    const fs::path changed = *Changed(kind) ? installed.Content() / Changed(kind) : fs::path();
    const std::string original =
        changed.empty() ? "" : Engine::ReadRegularFile(changed, size_t{1} << 24).text;
    bool odd = false;
    for (auto _ : state) {
        if (!changed.empty()) {
            // Untimed: the file's bytes now differ from the ones the last start recorded (a
            // space more or less after its JSON).
            odd = !odd;
            if (Engine::WriteWholeFile(changed, odd ? original + "\n" : original)) {
                state.SkipWithError("the content could not be changed");
                break;
            }
        }
        const double start = Bench::WallSeconds();
        const auto runtime = Bench::StartUp(installed.Content(), data, records);
        state.SetIterationTime(Bench::WallSeconds() - start);
        if (!runtime) {
            state.SkipWithError("the bundled content did not start");
            break;
        }
    }
    if (!changed.empty()) {
        Engine::WriteWholeFile(changed, original);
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

void BM_StartUpAfterALevelChange(benchmark::State& state) {
    Measure(state, Start::AfterALevelChange);
}
BENCHMARK(BM_StartUpAfterALevelChange)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUpAfterASharedPrefabChange(benchmark::State& state) {
    Measure(state, Start::AfterASharedPrefabChange);
}
BENCHMARK(BM_StartUpAfterASharedPrefabChange)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartUpCheckingEveryScene(benchmark::State& state) {
    Measure(state, Start::Unrecorded);
}
BENCHMARK(BM_StartUpCheckingEveryScene)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a start with a record spends on telling every scene unchanged: reading again each
// file the record names (the project is loaded already).
void BM_CheckTakingTheRecord(benchmark::State& state) {
    const Engine::Project project = Engine::Project::Load(TheInstall().Content());
    Engine::CheckRecords records;
    records.shipped = TheInstall().Record();
    for (auto _ : state) {
        const Engine::BuildListVerdict verdict = Engine::CheckBuildList(project, records);
        if (!verdict.errors.empty() || !verdict.loaded.empty()) {
            state.SkipWithError("the record was not taken");
            break;
        }
    }
}
BENCHMARK(BM_CheckTakingTheRecord)->Unit(benchmark::kMillisecond);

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
            // meshes) is at hand. In wall-clock time, as the starts are timed.
            Engine::ClearRuntimeCaches();
            const double start = Bench::WallSeconds();
            const bool loaded = runtime.LoadSceneNow(0) && runtime.LoadSceneNow(level);
            state.SetIterationTime(Bench::WallSeconds() - start);
            if (!loaded) {
                state.SkipWithError("a load failed");
                break;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}
BENCHMARK(BM_LoadBootstrapAndFirstLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const std::string loads = "BM_LoadBootstrapAndFirstLevel/manual_time";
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
                                 {"start-up after a change of one level's file / the same",
                                  {"BM_StartUpAfterALevelChange/manual_time"},
                                  {loads},
                                  {},
                                  2.0},
                                 {"start-up after a change of the coin prefab / the same",
                                  {"BM_StartUpAfterASharedPrefabChange/manual_time"},
                                  {loads},
                                  {},
                                  0},
                                 {"start-up with no record / the same",
                                  {"BM_StartUpCheckingEveryScene/manual_time"},
                                  {loads},
                                  {},
                                  0}},
                                "wall-clock time, the check's child processes included");
}
