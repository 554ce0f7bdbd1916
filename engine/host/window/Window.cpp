#include "engine/host/window/Window.h"

#include "engine/core/Log.h"
#include "engine/host/ContentWatch.h"
#include "engine/host/FrameDriver.h"
#include "engine/host/FullscreenFollow.h"
#include "engine/host/PlayerSettings.h"
#include "engine/host/gl/GlPresenter.h"
#include "engine/host/gl/GlProgram.h"
#include "engine/host/window/SdlEvents.h"
#include "engine/host/window/SdlHaptics.h"
#include "engine/host/window/SdlSound.h"
#include "engine/host/window/WindowManagerState.h"
#include "engine/plugins/Haptics.h"

#include <SDL.h>
#include <algorithm>
#include <backends/imgui_impl_sdl.h>
#include <cstdio>
#include <cstdlib>
#include <imgui.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace Engine {

namespace {

// Where the window opens: the largest rectangle of the screen's shape within 85 % of the
// display's usable area (so the title bar and the task bar stay visible), centred on it.
SDL_Rect OpeningRect(glm::ivec2 screen, glm::ivec2 requested) {
    SDL_Rect usable{0, 0, 1280, 720};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_GetDisplayBounds(0, &usable);
    }
    const glm::ivec2 size = requested.x > 0 && requested.y > 0
                                ? requested
                                : FitWindowSize(screen, {usable.w, usable.h}, 0.85f);
    return {usable.x + (usable.w - size.x) / 2, usable.y + (usable.h - size.y) / 2, size.x, size.y};
}

// The SDL window as the frame driver's platform: SDL's event queue, its clock, the
// window's sizes, the buffer swap.
class SdlPlatform final : public Platform {
public:
    explicit SdlPlatform(SDL_Window* window)
        : window_(window), touch_(SDL_GetNumTouchDevices() > 0),
          ticksPerSecond_(static_cast<double>(SDL_GetPerformanceFrequency())),
          windowManager_(window) {}

    bool Touch() const { return touch_; }

    void PollEvents(FrameDriver& driver) override {
        hadEvents_ = false;
        // Not SDL_PollEvent: it stops at a marker SDL puts at the end of what it has pumped,
        // and a wait under the pause menu leaves that marker before the events pushed next
        // (a window script's), which would then come a frame late.
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            if (const auto fullscreen = windowManager_.Fullscreen(event)) {
                if (const auto changed = fullscreen_.Reported(*fullscreen, *Seconds())) {
                    driver.OnEvent({*changed ? HostEvent::Kind::FullscreenEntered
                                             : HostEvent::Kind::FullscreenLeft});
                    hadEvents_ = true;
                }
            }
            // The window system's own events come only for the window manager's state.
            if (event.type == SDL_SYSWMEVENT) {
                continue;
            }
            hadEvents_ = true;
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (const auto translated = TranslateSdlEvent(event, touch_, SizeInPoints())) {
                driver.OnEvent(*translated);
            }
        }
    }
    bool HadEvents() const override { return hadEvents_; }
    void Perform(const WindowScript::Step& step) override {
        PushScriptStep(window_, step);
        // An event pushed into the queue does not move SDL's own idea of the mouse, which
        // is where the overlay's back end reads it from: the script's mouse is kept here.
        switch (step.action) {
        case WindowScript::Action::MouseDown:
            scriptedMouse_ = {step.at, true};
            pressedThisFrame_ = true;
            break;
        case WindowScript::Action::MouseMove:
            scriptedMouse_ = {step.at, scriptedMouse_ ? scriptedMouse_->down : false};
            break;
        case WindowScript::Action::MouseUp:
            scriptedMouse_ = {step.at, false};
            break;
        default:
            break;
        }
    }
    std::optional<double> Seconds() const override {
        return static_cast<double>(SDL_GetPerformanceCounter()) / ticksPerSecond_;
    }
    void ApplyDisplaySettings(const PlayerSettings& settings) override {
        if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0 && settings.vsync) {
            Log::Debug(std::string("Vsync is not available: ") + SDL_GetError());
        }
        fullscreen_.Requested(settings.fullscreen, *Seconds());
        // SDL's own idea of the mode, which a change by the window manager does not move:
        // following one, the request changes nothing on the screen but puts SDL right.
        const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        if (fullscreen != settings.fullscreen) {
            SDL_SetWindowFullscreen(window_,
                                    settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
    }
    glm::ivec2 SizeInPoints() const override {
        glm::ivec2 size;
        SDL_GetWindowSize(window_, &size.x, &size.y);
        return size;
    }
    glm::ivec2 SizeInPixels() const override {
        glm::ivec2 size;
        SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
        return size;
    }
    void BeginOverlayFrame() override {
        ImGui_ImplSDL2_NewFrame();
        if (scriptedMouse_) {
            // A press and a release in one frame still make a click, as the back end
            // itself treats a press that ends before the frame.
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = ImVec2(scriptedMouse_->at.x, scriptedMouse_->at.y);
            io.MouseDown[0] = scriptedMouse_->down || pressedThisFrame_;
            pressedThisFrame_ = false;
        }
    }
    void Present() override { SDL_GL_SwapWindow(window_); }

private:
    struct ScriptedMouse {
        glm::vec2 at{0};
        bool down = false;
    };

    SDL_Window* window_;
    bool touch_;
    double ticksPerSecond_;
    WindowManagerState windowManager_;
    FullscreenFollow fullscreen_;
    bool hadEvents_ = true;
    // Once a window script moves the mouse, the overlay hears its mouse only.
    std::optional<ScriptedMouse> scriptedMouse_;
    bool pressedThisFrame_ = false;
};

// Waits out the rest of the frame's budget: sleeping while there is time to spare, then
// yielding for the last two milliseconds, which a sleep overshoots.
void PaceFrame(Uint64 frameStart, int framesPerSecond) {
    if (framesPerSecond <= 0) {
        return;
    }
    const double perSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 end = frameStart + static_cast<Uint64>(perSecond / framesPerSecond);
    for (Uint64 now = SDL_GetPerformanceCounter(); now < end; now = SDL_GetPerformanceCounter()) {
        const double left = static_cast<double>(end - now) / perSecond;
        SDL_Delay(left > 0.003 ? static_cast<Uint32>((left - 0.002) * 1000.0) : 0);
    }
}

// Under the pause menu nothing moves and nothing is drawn until something happens: the
// frame waits for an event, or at most until its time is up (so --frames and window
// scripts keep counting), without the busy last milliseconds of a paced frame.
void WaitPaused(Uint64 frameStart, int framesPerSecond) {
    const double perSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    const double budget = 1.0 / (framesPerSecond > 0 ? framesPerSecond : 60);
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / perSecond;
    if (spent < budget) {
        SDL_WaitEventTimeout(nullptr, static_cast<int>((budget - spent) * 1000.0) + 1);
    }
}

} // namespace

namespace {
// With an X display named and no Wayland one, SDL is kept to X11: should the X display be
// gone, SDL would go on to Wayland, whose library prints an error of its own to standard
// error when XDG_RUNTIME_DIR is unset, and then to its offscreen driver. A driver the user
// names (SDL_VIDEODRIVER) is theirs.
void ChooseVideoDriver() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
}

// What the display libraries write to standard error of their own while the display is
// probed (an X server's refusal, "Authorization required, ..."), kept out of the console:
// it is the reason the display cannot be used, and becomes part of the program's one line.
// The file has no name, so nothing is left behind.
class LibraryMessages {
public:
    LibraryMessages() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ != nullptr ? ::dup(STDERR_FILENO) : -1;
        if (saved_ >= 0) {
            ::dup2(::fileno(file_), STDERR_FILENO);
        }
    }
    ~LibraryMessages() { Take(); }
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    // Standard error back as it was; what was written meanwhile, its lines joined by "; ".
    std::string Take() {
        std::string text;
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
            std::rewind(file_);
            char buffer[512];
            for (size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
                text.append(buffer, n);
            }
        }
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        std::string joined;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (const std::string line = text.substr(at, end - at); !line.empty()) {
                joined += (joined.empty() ? "" : "; ") + line;
            }
            at = end + 1;
        }
        return joined;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

// The window's OpenGL needs, for the check of the display as for the real window.
void SetGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}
} // namespace

std::optional<std::string> DisplayProblem() {
    // Without a display SDL would fall back to its offscreen driver, which "works" with
    // nothing to see; an explicit driver choice is the user's to make.
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr || *value == '\0';
    };
    if (unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    ChooseVideoDriver();
    LibraryMessages messages;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string why = SDL_GetError();
        const std::string said = messages.Take();
        const char* display = std::getenv("DISPLAY");
        return std::string("no video driver starts") +
               (display != nullptr && *display != '\0' ? std::string(" on DISPLAY=") + display
                                                       : std::string()) +
               ": " + why + (said.empty() ? "" : " (" + said + ")");
    }
    std::optional<std::string> problem;
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy") {
        problem = "SDL's video driver is '" + driver + "', which shows nothing";
    } else {
        SetGlAttributes();
        SDL_Window* probe =
            SDL_CreateWindow("Runner", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (probe == nullptr) {
            problem = std::string("cannot open a window: ") + SDL_GetError();
        } else if (SDL_GLContext gl = SDL_GL_CreateContext(probe); gl == nullptr) {
            problem = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
        } else {
            SDL_GL_DeleteContext(gl);
        }
        if (probe != nullptr) {
            SDL_DestroyWindow(probe);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (const std::string said = messages.Take(); !said.empty()) {
        if (problem) {
            *problem += " (" + said + ")";
        } else {
            Log::Debug("The display libraries said: " + said);
        }
    }
    return problem;
}

int RunWindow(Runtime& runtime, const WindowOptions& options) {
    // A caller that stops the run on a signal has its own handlers, which SDL would otherwise
    // replace with its quit event: the run is to end as stopped, not as closed.
    if (options.stopSignal != nullptr) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }
    ChooseVideoDriver();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Cannot start the window: ") + SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SetGlAttributes();
    const SDL_Rect rect = OpeningRect(runtime.ScreenSize(), options.size);
    SDL_Window* window =
        SDL_CreateWindow("Runner", rect.x, rect.y, rect.w, rect.h,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        Log::Error(std::string("Cannot open the window: ") + SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (gl == nullptr) {
        Log::Error(std::string("Cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SdlPlatform platform(window);
    std::unique_ptr<GlPresenter> presenter;
    try {
        presenter = std::make_unique<GlPresenter>(runtime, platform, "#version 330 core",
                                                  options.debugShapes);
    } catch (const ShaderError& e) {
        Log::Error(e.what());
        SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    std::unique_ptr<SdlSound> sound = SdlSound::Open(runtime.Config().contentDir / "sounds");
    Sound::SetDevice(sound.get());
    if (auto* haptics = runtime.GetSystem<Haptics>()) {
        haptics->SetDevice(OpenSdlHaptics());
    }

    std::optional<SimulatedInput::Kind> pointer;
    if (options.windowInput) {
        pointer = platform.Touch() ? SimulatedInput::Kind::Touch : SimulatedInput::Kind::Mouse;
    }
    FrameDriver driver(runtime, platform, presenter.get(), options, pointer);
    std::optional<ContentWatch> watch;
    if (options.watch) {
        watch.emplace(runtime.Config().contentDir, std::vector<std::string>{"scenes", "prefabs"});
        if (const auto& problem = watch->Problem()) {
            Log::Warning("--watch: " + *problem + "; F5 still reloads");
        }
    }
    if (driver.Start()) {
        for (Uint64 start = SDL_GetPerformanceCounter(); driver.Frame();
             start = SDL_GetPerformanceCounter()) {
            if (watch) {
                for (const std::string& file : watch->Changed()) {
                    driver.ContentChanged(file);
                }
            }
            if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
                // Nothing to show: wait for the window to come back instead of spinning.
                SDL_WaitEventTimeout(nullptr, 100);
            }
            if (driver.Paused()) {
                WaitPaused(start, driver.FramesPerSecond());
            } else {
                PaceFrame(start, driver.FramesPerSecond());
            }
        }
    }
    const int exitCode = driver.Finish();

    Sound::SetDevice(nullptr);
    sound.reset();
    // The rumble device belongs to SDL, which ends here; the runtime lives on.
    if (auto* haptics = runtime.GetSystem<Haptics>()) {
        haptics->SetDevice(nullptr);
    }
    ImGui_ImplSDL2_Shutdown();
    presenter.reset();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return exitCode;
}

} // namespace Engine
