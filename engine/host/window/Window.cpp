#include "engine/host/window/Window.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/AppFocus.h"
#include "engine/host/PlayerSettings.h"
#include "engine/host/SaveScene.h"
#include "engine/host/window/GlProgram.h"
#include "engine/host/window/ImGuiOverlay.h"
#include "engine/host/window/PauseMenu.h"
#include "engine/host/window/SdlHaptics.h"
#include "engine/host/window/SdlInput.h"
#include "engine/host/window/SdlSound.h"
#include "engine/host/window/WindowDrawing.h"
#include "engine/input/Input.h"
#include "engine/plugins/AnalyticsAppEvents.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/ImmediateGui.h"

#include <SDL.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cstdlib>
#include <imgui.h>
#include <stb/stb_image_write.h>
#include <vector>

namespace Engine {

namespace {

bool SavePng(const std::filesystem::path& file, glm::ivec2 size) {
    std::vector<unsigned char> pixels(static_cast<size_t>(size.x) * static_cast<size_t>(size.y) *
                                      3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom to top; PNG rows top to bottom.
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(file.c_str(), size.x, size.y, 3, pixels.data(), size.x * 3) != 0;
}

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

void PushWindowEvent(SDL_Window* window, Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = kind;
    SDL_PushEvent(&e);
}

void PushKey(SDL_Window* window, SDL_Keycode key, SDL_Scancode code, Uint16 mod) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
}

void PushMouse(SDL_Window* window, Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(at.x);
    const int y = static_cast<int>(at.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// A window script's step, as the window system would deliver it.
void Perform(SDL_Window* window, const WindowScript::Step& step) {
    switch (step.action) {
    case WindowScript::Action::Key:
        if (step.key == "escape") {
            PushKey(window, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE);
        } else if (step.key == "f2") {
            PushKey(window, SDLK_F2, SDL_SCANCODE_F2, KMOD_NONE);
        } else {
            PushKey(window, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL);
        }
        break;
    case WindowScript::Action::Focus:
        PushWindowEvent(window,
                        step.focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        break;
    case WindowScript::Action::Minimise:
        SDL_MinimizeWindow(window);
        // Without a window manager nothing answers the request; say what one would.
        PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
        break;
    case WindowScript::Action::Restore:
        SDL_RestoreWindow(window);
        PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
        break;
    case WindowScript::Action::Resize:
        SDL_SetWindowSize(window, step.size.x, step.size.y);
        break;
    case WindowScript::Action::MouseDown:
        PushMouse(window, SDL_MOUSEBUTTONDOWN, step.at);
        break;
    case WindowScript::Action::MouseMove:
        PushMouse(window, SDL_MOUSEMOTION, step.at);
        break;
    case WindowScript::Action::MouseUp:
        PushMouse(window, SDL_MOUSEBUTTONUP, step.at);
        break;
    case WindowScript::Action::Screenshot:
        break; // after the frame is drawn
    }
}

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

void ApplyDisplaySettings(SDL_Window* window, const PlayerSettings& settings) {
    if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0 && settings.vsync) {
        Log::Debug(std::string("Vsync is not available: ") + SDL_GetError());
    }
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (fullscreen != settings.fullscreen) {
        SDL_SetWindowFullscreen(window, settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
}

} // namespace

namespace {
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return std::string("no video driver starts: ") + SDL_GetError();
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
    return problem;
}

int RunWindow(Runtime& runtime, const WindowOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Cannot start the window: ") + SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SetGlAttributes();
    PlayerSettings settings = PlayerSettings::Load(runtime.Store());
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
    ApplyDisplaySettings(window, settings);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    // The interface's labels are drawn large; a vector font keeps them sharp. Without it
    // the overlay's own bitmap font is scaled.
    ImFont* labelFont = nullptr;
    for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        if (std::filesystem::exists(font)) {
            ImGui::GetIO().Fonts->AddFontDefault();
            labelFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(font, 64.0f);
            break;
        }
    }
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ImGuiOverlay overlay;
    Gui::SetBackend(&overlay);
    std::unique_ptr<SdlSound> sound = SdlSound::Open(runtime.Config().contentDir / "sounds");
    if (sound) {
        sound->SetVolume(settings.EffectiveVolume());
        Sound::SetDevice(sound.get());
    }
    auto shutdown = [&] {
        Sound::SetDevice(nullptr);
        sound.reset();
        Gui::SetBackend(nullptr);
        // The rumble device belongs to SDL, which ends here; the runtime lives on.
        if (auto* haptics = runtime.GetSystem<Haptics>()) {
            haptics->SetDevice(nullptr);
        }
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(window);
        SDL_Quit();
    };

    // The game lays out for its configured screen whatever the window's size: the picture
    // is letterboxed into the window, and input is mapped back from window points.
    std::unique_ptr<WindowDrawing> made;
    try {
        made = std::make_unique<WindowDrawing>(runtime, window);
    } catch (const ShaderError& e) {
        Log::Error(e.what());
        shutdown();
        return 1;
    }
    auto* drawing = static_cast<WindowDrawing*>(&runtime.AddSystem(std::move(made)));
    drawing->labelFont = labelFont;
    drawing->debugShapes = options.debugShapes;
    SdlInput* input = nullptr;
    if (auto* system = runtime.GetSystem<InputSystem>(); system && options.windowInput) {
        auto device = std::make_unique<SdlInput>();
        input = device.get();
        system->SetDevice(std::move(device));
    }

    if (auto* haptics = runtime.GetSystem<Haptics>()) {
        haptics->SetDevice(OpenSdlHaptics());
    }

    PauseMenu menu;
    auto pause = [&] {
        if (!menu.IsOpen()) {
            menu.Open();
            // Nothing plays on under the menu, the running loop included.
            if (sound) {
                Mix_Pause(-1);
            }
            if (input != nullptr) {
                input->ReleaseAll();
            }
        }
    };
    // A minimise comes with a focus loss, a restore with a gain: only changes count.
    auto setFocus = [&](bool focused) {
        if (focused != AppFocus::Focused()) {
            AppFocus::Set(focused);
            // As a phone hides and shows an app: the app-events SDK tells the game.
            AppEventsSdk::Get().NotifyGameShown(focused);
        }
    };
    bool resumed = false;
    LevelRestart restarts(options.restartLevel, options.restartFrames);
    auto act = [&](PauseMenu::Choice choice) {
        switch (choice) {
        case PauseMenu::Choice::Resume:
            menu.Close();
            resumed = true;
            if (sound) {
                Mix_Resume(-1);
            }
            break;
        case PauseMenu::Choice::Restart:
            menu.Close();
            resumed = true;
            if (sound) {
                Mix_Resume(-1);
            }
            restarts.Now(runtime);
            break;
        case PauseMenu::Choice::Quit:
            runtime.RequestQuit();
            break;
        case PauseMenu::Choice::SettingsChanged:
            settings.Save(runtime.Store());
            ApplyDisplaySettings(window, settings);
            if (sound) {
                sound->SetVolume(settings.EffectiveVolume());
            }
            break;
        case PauseMenu::Choice::None:
            break;
        }
    };

    int exitCode = runtime.LoadSceneNow(0) ? 0 : 1;
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double frameSeconds = 1.0 / 60.0;
    size_t nextStep = 0;
    const std::vector<WindowScript::Step> noSteps;
    const auto& steps = options.script ? options.script->steps : noSteps;
    bool screenshotTaken = false;
    int frame = 0;
    for (; exitCode == 0 && (options.frames <= 0 || frame < options.frames); ++frame) {
        for (size_t i = nextStep; i < steps.size() && steps[i].frame <= frame; ++i) {
            Perform(window, steps[i]);
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT) {
                runtime.RequestQuit();
            } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
                const SDL_Keycode key = event.key.keysym.sym;
                if (key == SDLK_q && (event.key.keysym.mod & KMOD_CTRL) != 0) {
                    runtime.RequestQuit();
                } else if (key == SDLK_ESCAPE) {
                    menu.IsOpen() ? act(menu.Back()) : pause();
                } else if (key == SDLK_F1) {
                    drawing->debugShapes = !drawing->debugShapes;
                } else if (key == SDLK_F2) {
                    Gui::OverlayToggled().Raise();
                }
            } else if (event.type == SDL_WINDOWEVENT) {
                switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    // The player looked away: nothing may go on behind their back, and
                    // coming back shows the menu rather than a game already running.
                    setFocus(false);
                    pause();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    setFocus(true);
                    break;
                default:
                    break;
                }
            }
            if (input != nullptr && !menu.IsOpen()) {
                input->Handle(event, drawing->PictureInPoints());
            }
        }
        if (!menu.IsOpen()) {
            // Where a recorded run's menu restart took effect: before the game frame.
            restarts.ReplayDue(runtime);
        }
        if (runtime.QuitRequested()) {
            break;
        }
        if (resumed) {
            // The time spent in the menu is no game time.
            last = SDL_GetPerformanceCounter();
            frameSeconds = 1.0 / 60.0;
            resumed = false;
        }
        if (!menu.IsOpen()) {
            const auto played = static_cast<size_t>(Time::FrameCount());
            if (played < options.frameSeconds.size()) {
                runtime.RunFrame(options.frameSeconds[played]);
            } else {
                runtime.RunFrame(options.script && options.script->frameSeconds > 0
                                     ? options.script->frameSeconds
                                     : frameSeconds);
            }
            if (runtime.LastContentError()) {
                exitCode = 1;
            }
        } else {
            drawing->Draw();
            const Letterbox picture = drawing->PictureInPoints();
            const glm::vec2 min = picture.ToWindow({0, static_cast<float>(picture.screen.y)});
            const glm::vec2 max = picture.ToWindow({static_cast<float>(picture.screen.x), 0});
            act(menu.Draw(ImVec2(min.x, min.y), ImVec2(max.x, max.y), labelFont, settings));
            // The runtime flushes at the end of its frames; none run while paused.
            runtime.Store().FlushIfDirty();
        }
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glm::ivec2 pixels;
        SDL_GL_GetDrawableSize(window, &pixels.x, &pixels.y);
        auto save = [&](const std::filesystem::path& file) {
            if (!SavePng(file, pixels)) {
                Log::Error("Cannot write the screenshot " + file.string());
                exitCode = 1;
            }
        };
        if (options.screenshot && frame == options.screenshotFrame) {
            save(*options.screenshot);
            screenshotTaken = true;
        }
        for (; nextStep < steps.size() && steps[nextStep].frame <= frame; ++nextStep) {
            if (steps[nextStep].action == WindowScript::Action::Screenshot) {
                save(steps[nextStep].file);
            }
        }
        SDL_GL_SwapWindow(window);

        if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0) {
            // Nothing to show: wait for the window to come back instead of spinning.
            SDL_WaitEventTimeout(nullptr, 100);
        }
        PaceFrame(last, settings.FramesPerSecond(Time::TargetFrameRate()));
        const Uint64 now = SDL_GetPerformanceCounter();
        frameSeconds = static_cast<double>(now - last) / ticksPerSecond;
        last = now;
    }
    runtime.Quit();
    if (options.screenshot && !screenshotTaken && exitCode == 0) {
        Log::Error("No screenshot: the run ended after " + std::to_string(frame) +
                   " frames, before frame " + std::to_string(options.screenshotFrame));
        exitCode = 1;
    }
    if (options.saveScene && !SaveActiveScene(runtime, *options.saveScene)) {
        exitCode = 1;
    }
    // The drawing system holds GL objects: they go while the context is still there.
    drawing->ReleaseGl();
    shutdown();
    return exitCode;
}

} // namespace Engine
