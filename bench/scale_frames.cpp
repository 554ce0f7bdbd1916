// The scale level's frames timed by hand, with no benchmark library, so that the same code
// runs natively and in the web build under Node (Google Benchmark has no web build):
// scripts/web-bench.mjs runs both, alternating, and prints their ratio. Each repetition
// loads the level into a new runtime, plays its first frames, then times a minute of
// frames in the processor time of the thread that runs them (under Node, the main thread's,
// where the WebAssembly runs; V8's compiler threads are not the level's cost).
// --write-level writes the level's scene file instead: bench/godot builds the same level
// from it in Godot, which scripts/bench-godot.py times beside bench_scale's frame.
#include "engine/scene/ContentError.h"

#include "bench/ScaleLevel.h"
#include "bench/ThreadClock.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bench::Median;
using Bench::WallSeconds;

struct Repetition {
    double processorMicroseconds = 0; // per frame
    double wallMicroseconds = 0;      // per frame
    std::size_t coinsTaken = 0;
};

} // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    const std::string host = "node";
#else
    const std::string host = "native";
#endif
    CLI::App app{"Times the scaling benchmark's level frame by frame, the same way natively and "
                 "in the web build under Node. Prints one line per repetition and a last line of "
                 "JSON: host, size, frames, per-frame processor microseconds of each repetition "
                 "and their median."};
    std::string sizeName = "large";
    int frames = Bench::kScaleFrames;
    int repetitions = 5;
    std::string levelOut;
    app.add_option("--size", sizeName,
                   "empty (the runner, ground, camera and slider alone), small, "
                   "medium or large")
        ->check(CLI::IsMember({"empty", "small", "medium", "large"}))
        ->capture_default_str();
    app.add_option("--frames", frames, "Frames timed in each repetition")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    app.add_option("--repetitions", repetitions, "Times the level is loaded and played")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    app.add_option("--write-level", levelOut,
                   "Writes the level's scene file of the size to this file and plays nothing (a "
                   "peer engine's copy of the level is built from it)");
    CLI11_PARSE(app, argc, argv);

    Bench::Size size{0, 0, 0};
    if (sizeName != "empty") {
        size = Bench::kScaleSizes[sizeName == "small" ? 0 : sizeName == "medium" ? 1 : 2];
    }
    if (!levelOut.empty()) {
        std::ofstream out(levelOut);
        out << Bench::LevelFile(size);
        out.close();
        if (!out) {
            std::fprintf(stderr, "scale_frames: could not write %s\n", levelOut.c_str());
            return 1;
        }
        return 0;
    }
    const std::string sizeLabel = fmt::format("{}/{}/{}", size.coins, size.boxes, size.ticks);
    if (!Bench::MainThreadSeconds()) {
        std::fprintf(stderr, "scale_frames: this system gives no processor time of one thread\n");
        return 1;
    }
    const Bench::LevelContent content(Bench::LevelFile(size));
    std::vector<double> processor;
    std::vector<double> wall;
    std::string taken;
    for (int r = 0; r < repetitions; ++r) {
        auto runtime = content.Start();
        if (!runtime->LoadSceneNow(0)) {
            const auto& error = runtime->LastContentError();
            std::fprintf(stderr, "scale_frames: the level did not load: %s\n",
                         error ? error->Describe().c_str() : "no reason given");
            return 1;
        }
        // The first-frame calls, and every new collider moved over to the broadphase's tree
        // of resting ones, as the benchmark does before it times.
        runtime->RunFrames(10);
        const std::size_t objectsBefore = runtime->ActiveScene().Objects().size();
        const double wallStart = WallSeconds();
        const double start = *Bench::MainThreadSeconds();
        for (int f = 0; f < frames; ++f) {
            runtime->RunFrame();
        }
        const double end = *Bench::MainThreadSeconds();
        const double wallEnd = WallSeconds();
        Repetition rep;
        rep.processorMicroseconds = (end - start) * 1e6 / frames;
        rep.wallMicroseconds = (wallEnd - wallStart) * 1e6 / frames;
        rep.coinsTaken = objectsBefore - runtime->ActiveScene().Objects().size();
        std::printf("%s %s: repetition %d: %.1f us per frame (processor), %.1f us (wall), "
                    "%zu coins taken\n",
                    host.c_str(), sizeLabel.c_str(), r + 1, rep.processorMicroseconds,
                    rep.wallMicroseconds, rep.coinsTaken);
        std::fflush(stdout);
        if (rep.coinsTaken == 0 && size.coins > 0) {
            // The runner did not run through the level: the frames timed were not its frames.
            std::fprintf(stderr, "scale_frames: no coin was taken in %d frames\n", frames);
            return 1;
        }
        processor.push_back(rep.processorMicroseconds);
        wall.push_back(rep.wallMicroseconds);
        taken += fmt::format("{}{}", taken.empty() ? "" : ", ", rep.coinsTaken);
    }
    std::string list;
    for (double p : processor) {
        list += (list.empty() ? "" : ", ") + fmt::format("{:.2f}", p);
    }
    std::printf(
        R"({"host": "%s", "size": "%s", "frames": %d, "processorMicroseconds": [%s], )"
        R"("medianProcessorMicroseconds": %.2f, "medianWallMicroseconds": %.2f, "coinsTaken": [%s]})"
        "\n",
        host.c_str(), sizeLabel.c_str(), frames, list.c_str(), Median(processor), Median(wall),
        taken.c_str());
    return 0;
}
