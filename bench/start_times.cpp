// Start-up to the first frame timed by hand, with no benchmark library, so that the web
// build's start is measured under Node as bench_startup measures the program's natively
// (built for the web only: natively each program has its own build id, so the runner's
// record would not be this program's; the web build's programs share the identity of the
// engine and the game they are made of).
// Each round times, in turn: a start as the page makes it (the build's record taken sealed,
// as it comes packed with its content), a start with the same record and the files it names
// read again (the Node program's tool runs), a start that checks every scene (no record),
// and the loads of the bootstrap and the first level in a runtime that exists already
// (cold, as a start makes them); processor time of the
// thread that runs them, medians over the rounds. Node's account of one thread's time moves
// only at the kernel's ticks (4 ms here), so each measurement is a batch of runs and a start
// includes its runtime's end (the next start cannot begin before it): the start's figure is
// somewhat above what it would be alone.
#include "engine/core/Log.h"
#include "engine/host/BuildListCheck.h"
#include "engine/runtime/Runtime.h"

#include "bench/StartUp.h"
#include "bench/ThreadClock.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kRecalled = "The content is as this program checked it before";

// Whether a start took the record: a start that checked in full would be timed as the
// wrong kind.
bool TakesTheRecord(const fs::path& content, const fs::path& data,
                    const Engine::CheckRecords& records) {
    auto log = std::make_shared<Engine::MemorySink>();
    Engine::Log::AddSink(log);
    const bool started = Bench::StartUp(content, data, records) != nullptr;
    Engine::Log::RemoveSink(log);
    bool taken = false;
    for (const Engine::LogEntry& entry : log->entries) {
        taken = taken || entry.message.starts_with(kRecalled);
    }
    return started && taken;
}

} // namespace

int main(int argc, char** argv) {
    const std::string host = "node";
    CLI::App app{"Times the web build's start-up to the first frame under Node: as the page "
                 "starts, with the build's record and its files read again, checking every "
                 "scene, and the two loads a start needs. Prints the medians, their ratios and "
                 "a last line of JSON."};
    std::string content = START_TIMES_CONTENT;
    int rounds = 5;
    int batch = 10;
    app.add_option("--content", content, "Content folder, with its record beside it")
        ->capture_default_str();
    app.add_option("--rounds", rounds, "Rounds of the measurements")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--batch", batch, "Runs timed together in each measurement")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    if (!Bench::MainThreadSeconds()) {
        std::fprintf(stderr, "start_times: this system gives no processor time of one thread\n");
        return 1;
    }
    std::random_device rd;
    const fs::path data =
        fs::temp_directory_path() / ("runner-start-times-" + std::to_string(rd()));
    Engine::CheckRecords recorded;
    recorded.shipped = Engine::ShippedRecord(content);
    Engine::CheckRecords sealed = recorded;
    sealed.sealed = true;
    const Engine::CheckRecords none;
    if (!TakesTheRecord(content, data, recorded) || !TakesTheRecord(content, data, sealed)) {
        std::fprintf(stderr,
                     "start_times: the content at '%s' did not start on its record '%s' (made by "
                     "the web build: make web)\n",
                     content.c_str(), recorded.shipped.c_str());
        return 1;
    }
    int level = -1;
    if (const auto started = Bench::StartUp(content, data, none)) {
        level = started->ActiveSceneIndex();
    }
    std::vector<double> asThePage;
    std::vector<double> withRecord;
    std::vector<double> everyScene;
    std::vector<double> loads;
    // Milliseconds a run, over a batch; -1 when one of them failed.
    const auto timed = [batch](auto&& work) {
        const double start = *Bench::MainThreadSeconds();
        for (int i = 0; i < batch; ++i) {
            if (!work()) {
                return -1.0;
            }
        }
        return (*Bench::MainThreadSeconds() - start) * 1e3 / batch;
    };
    const auto starts = [&](const Engine::CheckRecords& records) {
        return timed([&] { return Bench::StartUp(content, data, records) != nullptr; });
    };
    for (int r = 0; r < rounds && level > 0; ++r) {
        asThePage.push_back(starts(sealed));
        withRecord.push_back(starts(recorded));
        everyScene.push_back(starts(none));
        Engine::RuntimeConfig config;
        config.contentDir = content;
        config.dataDir = data;
        Engine::Runtime runtime(config);
        loads.push_back(timed([&] {
            Engine::ClearRuntimeCaches();
            return runtime.LoadSceneNow(0) && runtime.LoadSceneNow(level);
        }));
        for (double ms : {asThePage.back(), withRecord.back(), everyScene.back(), loads.back()}) {
            if (ms < 0) {
                level = -1;
            }
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    if (level <= 0) {
        std::fprintf(stderr, "start_times: the content '%s' did not start\n", content.c_str());
        return 1;
    }
    const double page = Bench::Median(asThePage);
    const double record = Bench::Median(withRecord);
    const double full = Bench::Median(everyScene);
    const double load = Bench::Median(loads);
    std::printf("%s: start as the page makes it %.2f ms, with the record and its files read "
                "again %.2f ms, checking every scene %.2f ms, bootstrap and first level %.2f ms "
                "(medians of %d rounds of %d)\n",
                host.c_str(), page, record, full, load, rounds, batch);
    const auto row = [](const char* label, double ratio, bool goal) {
        std::printf("  %-52s %6.2f", label, ratio);
        if (goal) {
            std::printf("  goal <= 2.00  %s", ratio <= 2.0 ? "met" : "MISSED");
        }
        std::printf("\n");
    };
    row("start-up as the page makes it / the loads", page / load, true);
    row("start-up with the record and its files / the loads", record / load, true);
    row("start-up checking every scene / the loads", full / load, false);
    std::printf(R"({"host": "%s", "pageMs": %.3f, "recordMs": %.3f, )"
                R"("everySceneMs": %.3f, "loadsMs": %.3f, "pageRatio": %.3f, "recordRatio": %.3f, )"
                R"("everySceneRatio": %.3f})"
                "\n",
                host.c_str(), page, record, full, load, page / load, record / load, full / load);
    return 0;
}
