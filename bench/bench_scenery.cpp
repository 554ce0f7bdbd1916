// What the scenery beside the track costs a frame in the window: one level drawn by the
// window's own scene drawing (GlScene) into an SDL window of the size the game opens with,
// alternately with its scenery (the world's `Scenery` object active) and without it (the same
// object inactive), from camera places along the whole track. Each frame is timed from the
// start of the drawing to the end of the buffer swap, after glFinish, so the software
// renderer's threads have finished it; the order of the two alternates pair by pair, so drift
// on a busy machine falls on both. Prints the medians of the frames with and without, the
// median of the pairs' differences per place and over all, and the budget; and the median
// difference in the process's processor time (all the renderer's threads together), which a
// busy machine disturbs less than the wall clock.
//
// Needs a display: xvfb-run -a -s '-screen 0 1280x1024x24' build/release/bench_scenery
// Options: --level SCENE (default Level9), --pairs N per place (default 60), --places N
// (default 10). Without a display it says so and exits 0, so `make bench` runs through; it
// exits 1 when the scenery misses its budget.
#include "engine/host/Letterbox.h"
#include "engine/host/gl/GlScene.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr double kBudgetMs = 1.0;

// Processor time of the whole process, the software renderer's threads included.
double ProcessMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

struct Options {
    std::string level = "Level9";
    int pairs = 60;
    int places = 10;
};

bool ReadOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--level" && hasValue) {
            o.level = argv[++i];
        } else if (arg == "--pairs" && hasValue) {
            o.pairs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--places" && hasValue) {
            o.places = std::max(1, std::atoi(argv[++i]));
        } else if (arg.rfind("--benchmark_", 0) == 0) {
            // `make bench` gives every benchmark program Google Benchmark's options.
        } else {
            std::fprintf(stderr, "usage: bench_scenery [--level SCENE] [--pairs N] [--places N]\n");
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::printf("bench_scenery: no display, nothing measured (run it under xvfb-run)\n");
        return 0;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("bench_scenery: no video (%s), nothing measured\n", SDL_GetError());
        return 0;
    }
    Engine::RuntimeConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    Engine::Runtime runtime(config);
    const int level = runtime.GetProject().SceneIndex(options.level);
    if (level < 0 || !runtime.LoadSceneNow(level)) {
        std::fprintf(stderr, "bench_scenery: cannot load the scene %s\n", options.level.c_str());
        return 1;
    }
    runtime.RunFrames(3);
    Engine::SceneObject* scenery = runtime.ActiveScene().Find("World/Scenery");
    Engine::SceneObject* rig = runtime.ActiveScene().Find("Main Camera");
    Engine::SceneObject* finish = runtime.ActiveScene().Find("Finish");
    if (scenery == nullptr || rig == nullptr || finish == nullptr) {
        std::fprintf(stderr, "bench_scenery: %s has no World/Scenery, Main Camera or Finish\n",
                     options.level.c_str());
        return 1;
    }

    // The window the game opens on this display: its shape within 85 % of the usable area.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Rect usable{0, 0, 1280, 720};
    SDL_GetDisplayUsableBounds(0, &usable);
    const glm::ivec2 size =
        Engine::FitWindowSize(runtime.ScreenSize(), {usable.w, usable.h}, 0.85f);
    SDL_Window* window =
        SDL_CreateWindow("bench_scenery", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                         size.y, SDL_WINDOW_OPENGL);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (gl == nullptr) {
        std::printf("bench_scenery: no OpenGL 3.3 core context (%s), nothing measured\n",
                    SDL_GetError());
        return 0;
    }
    SDL_GL_SetSwapInterval(0);
    std::printf("renderer: %s, window %d x %d, level %s, %d pairs at each of %d camera places\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), size.x, size.y,
                options.level.c_str(), options.pairs, options.places);
    int exitCode = 0;
    {
        Engine::GlScene scene;
        glm::ivec2 pixels;
        SDL_GL_GetDrawableSize(window, &pixels.x, &pixels.y);
        const Engine::Letterbox box = Engine::Letterbox::Fit(runtime.ScreenSize(), pixels);
        const glm::ivec4 viewport(box.origin, box.size);
        struct Time {
            double wall;
            double processor;
        };
        const auto frame = [&](bool withScenery) {
            scenery->SetActive(withScenery);
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ProcessMs();
            scene.Draw(runtime, viewport, false);
            glFinish();
            SDL_GL_SwapWindow(window);
            const double cpuEnd = ProcessMs();
            const auto end = std::chrono::steady_clock::now();
            return Time{std::chrono::duration<double, std::milli>(end - start).count(),
                        cpuEnd - cpuStart};
        };
        // Warm up: the batch is built and uploaded, the shaders reach the driver's caches.
        for (int i = 0; i < 10; ++i) {
            frame(i % 2 == 0);
        }
        const glm::vec3 rigStart = rig->GetTransform().Position();
        const float end = finish->GetTransform().Position().z;
        std::vector<double> allWith, allWithout, allDiff, allCpuDiff;
        std::printf("%8s %12s %12s %12s %12s %10s %6s\n", "camera z", "with ms", "without ms",
                    "difference", "cpu diff", "vertices", "draws");
        for (int place = 0; place < options.places; ++place) {
            const float z = end * static_cast<float>(place) /
                            static_cast<float>(std::max(1, options.places - 1));
            rig->GetTransform().SetPosition(rigStart + glm::vec3(0, 0, z));
            std::vector<double> with, without, diff, cpuDiff;
            frame(true);
            const int vertices = scene.Batches().DrawnVertices();
            const int draws = scene.Batches().DrawCalls();
            for (int pair = 0; pair < options.pairs; ++pair) {
                // ABBA: which of the two comes first alternates.
                const bool first = pair % 2 == 0;
                const Time a = frame(first);
                const Time b = frame(!first);
                const Time w = first ? a : b;
                const Time wo = first ? b : a;
                with.push_back(w.wall);
                without.push_back(wo.wall);
                diff.push_back(w.wall - wo.wall);
                cpuDiff.push_back(w.processor - wo.processor);
            }
            std::printf("%8.0f %12.3f %12.3f %12.3f %12.3f %10d %6d\n", static_cast<double>(z),
                        Median(with), Median(without), Median(diff), Median(cpuDiff), vertices,
                        draws);
            allWith.insert(allWith.end(), with.begin(), with.end());
            allWithout.insert(allWithout.end(), without.begin(), without.end());
            allDiff.insert(allDiff.end(), diff.begin(), diff.end());
            allCpuDiff.insert(allCpuDiff.end(), cpuDiff.begin(), cpuDiff.end());
        }
        const double cost = Median(allDiff);
        std::printf("%8s %12.3f %12.3f %12.3f %12.3f\n", "all", Median(allWith), Median(allWithout),
                    cost, Median(allCpuDiff));
        std::printf("scenery per frame: %.3f ms of the frame's time (median of %zu pairs), "
                    "%.3f ms of processor time over all the renderer's threads; budget %.1f ms "
                    "of frame time: %s\n",
                    cost, allDiff.size(), Median(allCpuDiff), kBudgetMs,
                    cost <= kBudgetMs ? "met" : "MISSED");
        exitCode = cost <= kBudgetMs ? 0 : 1;
        scenery->SetActive(true);
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return exitCode;
}
