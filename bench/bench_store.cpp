// What saving the settings costs: one flush of a change (the whole file to a temporary, its
// sync, the rename over the real file, the sync of the folder) against the same flush with
// the two syncs left out, so that the difference is the price of the sync pair on the disk
// the temporary folder is on. The syncs wait for the disk rather than use the processor, so
// these times are wall-clock times.
#include "engine/store/SettingsStore.h"

#include "bench/AllocationCounter.h"
#include "bench/Ratios.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// The same writes without the syncs: the file reaches the page cache only.
class UnsyncedOps final : public Engine::FileOps {
public:
    bool WriteFile(const std::filesystem::path& path, std::string_view bytes) override {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        const bool ok =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        return ::close(fd) == 0 && ok;
    }
    bool SyncDirectory(const std::filesystem::path&) override { return true; }
};

void Flushes(benchmark::State& state, std::shared_ptr<Engine::FileOps> ops) {
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / ("runner-bench-" + std::to_string(rd()));
    {
        // A save as a player's looks: the level reached, the balance, the settings.
        Engine::SettingsStore store(dir / "settings.json", std::move(ops));
        for (const char* key : {"Volume", "Music", "Haptics", "FrameCap", "VSync"}) {
            store.SetInt(key, 1);
        }
        store.SetInt("LevelId", 7);
        int gold = 0;
        store.SetInt("Gold", gold);
        store.FlushIfDirty();
        const std::size_t before = Bench::allocations;
        for (auto _ : state) {
            store.SetInt("Gold", ++gold); // a coin taken
            const auto start = std::chrono::steady_clock::now();
            if (!store.FlushIfDirty()) {
                state.SkipWithError("the settings could not be written");
                break;
            }
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.counters["allocs_per_flush"] =
            static_cast<double>(Bench::allocations - before) /
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BM_SettingsFlush(benchmark::State& state) {
    Flushes(state, std::make_shared<Engine::FileOps>());
}
void BM_SettingsFlushWithoutSyncs(benchmark::State& state) {
    Flushes(state, std::make_shared<UnsyncedOps>());
}
BENCHMARK(BM_SettingsFlush)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsFlushWithoutSyncs)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return Bench::RunWithRatios(argc, argv,
                                {{"settings flush / the same flush without its two syncs",
                                  {"BM_SettingsFlush/manual_time"},
                                  {"BM_SettingsFlushWithoutSyncs/manual_time"},
                                  {},
                                  0}});
}
