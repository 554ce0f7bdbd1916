// The runner page: the game in a browser tab. The content comes from the page's data file
// (mounted at /content), the save from IndexedDB (mounted at /data and loaded before the
// game reads it); the browser calls one frame per animation frame.
#include "app/RestartLevel.h"
#include "app/SoundCues.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/AppFocus.h"
#include "engine/host/BuildListCheck.h"
#include "engine/host/FrameDriver.h"
#include "engine/host/Headless.h"
#include "engine/host/gl/GlPresenter.h"
#include "engine/host/gl/GlProgram.h"
#include "engine/host/web/WebAudio.h"
#include "engine/host/web/WebPlatform.h"
#include "engine/plugins/Haptics.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Project.h"
#include "engine/store/SettingsStore.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <fmt/format.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kContent = "/content";
constexpr const char* kData = "/data";
// Sharp on a phone, but a 3x display would draw nine times the pixels of its points.
constexpr double kMaxPixelRatio = 2.0;

// Instead of the game: the one clear error, on the page.
// clang-format off
EM_JS(void, RunnerShowError, (const char* text), {
    const message = UTF8ToString(text);
    console.error(message);
    const box = document.getElementById("error");
    if (box) {
        box.textContent = message;
        box.hidden = false;
    }
    const canvas = document.getElementById("canvas");
    if (canvas) {
        canvas.hidden = true;
    }
});
// For the page's tests, a run fixed from outside: `window.runnerTest`, set before the page
// loads, as JSON text (empty when there is none).
EM_JS(int, RunnerTestRunLength, (), {
    const run = typeof window === "object" ? window["runnerTest"] : undefined;
    return run ? lengthBytesUTF8(JSON.stringify(run)) + 1 : 0;
});
EM_JS(void, RunnerTestRunCopy, (char* out, int size), {
    stringToUTF8(JSON.stringify(window["runnerTest"]), out, size);
});
// clang-format on

struct Game {
    Engine::HostOptions options;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Engine::WebPlatform> platform;
    std::unique_ptr<Engine::GlPresenter> presenter;
    std::unique_ptr<Engine::FrameDriver> driver;
    std::unique_ptr<Engine::WebSound> sound;
    bool over = false;
    int shown = 0;      // frames shown, paused ones too
    double checkMs = 0; // what the content's check took at the start
};

Game* game = nullptr;

// A test's run: {"frames": N, "windowScript": {...}}. The window script (its frame lengths,
// pointer and keys) plays as the window plays it; after `frames` frames the game stops
// with its last frame left on the canvas, where the test reads it.
void ReadTestRun(Engine::HostOptions& options) {
    const int size = RunnerTestRunLength();
    if (size == 0) {
        return;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    RunnerTestRunCopy(text.data(), size);
    text.resize(static_cast<std::size_t>(size - 1));
    const std::string label = "window.runnerTest";
    const nlohmann::json run = nlohmann::json::parse(text);
    if (run.contains("frames")) {
        options.frames = run.at("frames").get<int>();
    }
    if (run.contains("windowScript")) {
        options.script = Engine::WindowScript::Parse(run.at("windowScript").dump(), label);
    }
}

void Fail(const std::string& message) {
    RunnerShowError(message.c_str());
    if (game != nullptr) {
        game->over = true;
    }
    emscripten_cancel_main_loop();
}

void Frame() {
    if (game->over) {
        return;
    }
    game->platform->Resize();
    if (++game->shown == 1) {
        // When the first frame came, in the page's own clock (from the navigation).
        EM_ASM({ Module["runnerFirstFrame"] = performance.now(); });
    }
    const bool more = game->driver->Frame();
    if (const auto& error = game->runtime->LastContentError()) {
        Fail("Bad content: " + error->Describe());
        return;
    }
    if (!more) {
        game->driver->Finish();
        game->over = true;
        emscripten_cancel_main_loop();
    }
}

bool OpenWebGl() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.antialias = EM_TRUE;
    // Screenshots of the page (the tests, the player's own) read the last frame.
    attributes.preserveDrawingBuffer = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(kCanvas, &attributes);
    return context > 0 &&
           emscripten_webgl_make_context_current(context) == EMSCRIPTEN_RESULT_SUCCESS;
}

} // namespace

// Called by the page once the save has been loaded from IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void RunnerStart() {
    auto console = std::make_shared<Engine::ConsoleSink>();
    console->minLevel = Engine::LogLevel::Info;
    Engine::Log::AddSink(console);
    game = new Game();
    try {
        Engine::Project project = Engine::Project::Load(kContent);
        // The build's check of this content comes with it (content.check beside /content),
        // packed into the same data file as the content it checked, which nothing else
        // writes: it is taken while this program is the one that made it.
        Engine::CheckRecords records;
        records.shipped = Engine::ShippedRecord(kContent);
        records.sealed = true;
        const double checkStart = emscripten_get_now();
        const auto errors = Engine::ValidateBuildList(project, records);
        game->checkMs = emscripten_get_now() - checkStart;
        if (!errors.empty()) {
            std::string lines;
            for (const Engine::ContentError& error : errors) {
                lines += (lines.empty() ? "Bad content: " : "\nBad content: ") + error.Describe();
            }
            Fail(lines);
            return;
        }
        Engine::RuntimeConfig config;
        config.dataDir = kData;
        game->runtime = std::make_unique<Engine::Runtime>(config, std::move(project));
        ReadTestRun(game->options);
    } catch (const Engine::ContentException& e) {
        Fail("Bad content: " + e.Error().Describe());
        return;
    } catch (const std::exception& e) {
        Fail(e.what());
        return;
    }
    Engine::Runtime& runtime = *game->runtime;
    if (!OpenWebGl()) {
        Fail("This browser cannot draw the game: it has no WebGL 2.");
        return;
    }
    Runner::ConnectSoundCues();
    game->platform = std::make_unique<Engine::WebPlatform>(kCanvas, kMaxPixelRatio);
    try {
        game->presenter = std::make_unique<Engine::GlPresenter>(runtime, *game->platform,
                                                                "#version 300 es", false);
    } catch (const Engine::ShaderError& e) {
        Fail(e.what());
        return;
    }
    game->sound = std::make_unique<Engine::WebSound>(std::filesystem::path(kContent) / "sounds");
    Engine::Sound::SetDevice(game->sound.get());
    if (auto* haptics = runtime.GetSystem<Engine::Haptics>()) {
        haptics->SetDevice(std::make_unique<Engine::WebHaptics>());
    }
    game->options.restartLevel = Runner::RestartLevel;
    game->driver = std::make_unique<Engine::FrameDriver>(
        runtime, *game->platform, game->presenter.get(), game->options,
        game->platform->Touch() ? Engine::SimulatedInput::Kind::Touch
                                : Engine::SimulatedInput::Kind::Mouse);
    if (!game->driver->Start()) {
        const auto& error = runtime.LastContentError();
        Fail(error ? "Bad content: " + error->Describe() : "The game could not start.");
        return;
    }
    emscripten_set_main_loop(Frame, 0, 0);
}

// What the page's tests read: game frames and frames shown, whether the run is over, whether
// the menu is open and the page has focus (what the analytics stand-ins are told), the coin
// balance, where the character is, the size in points the game lays out for, and the
// milliseconds the content's check took at the start.
extern "C" EMSCRIPTEN_KEEPALIVE const char* RunnerProbe() {
    static std::string text;
    if (game == nullptr || !game->runtime || !game->driver) {
        return "{}";
    }
    Engine::Runtime& runtime = *game->runtime;
    glm::vec3 at(0);
    bool character = false;
    if (Engine::SceneObject* object = runtime.ActiveScene().Find("Character/Shifter")) {
        at = object->GetTransform().Position();
        character = true;
    }
    text = fmt::format(
        R"({{"frames":{},"shown":{},"over":{},"paused":{},"focused":{},"scene":"{}","gold":{},)"
        R"("character":{},"x":{},"z":{},"points":[{},{}],"checkMs":{}}})",
        Engine::Time::FrameCount(), game->shown, game->over ? "true" : "false",
        game->driver->Paused() ? "true" : "false", Engine::AppFocus::Focused() ? "true" : "false",
        runtime.ActiveScene().Name(), runtime.Store().GetInt("Gold"), character ? "true" : "false",
        at.x, at.z, game->platform->SizeInPoints().x, game->platform->SizeInPoints().y,
        game->checkMs);
    return text.c_str();
}

int main() {
    // The save first: the game must not read its settings before IndexedDB has given them.
    // clang-format off
    EM_ASM({
        FS.mkdir("/data");
        FS.mount(IDBFS, {}, "/data");
        let busy = false;
        let again = false;
        // Saves of the data folder to IndexedDB; one asked for during another runs after it.
        Module["runnerPersist"] = function() {
            if (busy) {
                again = true;
                return;
            }
            busy = true;
            FS.syncfs(
                false, function(error) {
                    busy = false;
                    if (error) {
                        console.error("Cannot save to IndexedDB: " + error);
                    }
                    if (again) {
                        again = false;
                        Module["runnerPersist"]();
                    }
                });
        };
        // For the page's tests: whether every write has reached IndexedDB.
        Module["runnerSaved"] = function() { return !busy && !again; };
        FS.syncfs(
            true, function(error) {
                if (error) {
                    console.error("Cannot load the save from IndexedDB: " + error);
                }
                Module["_RunnerStart"]();
            });
    });
    // clang-format on
    return 0;
}
