#include "engine/host/window/Window.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/host/FramePacer.h"
#include "engine/host/window/GlProgram.h"
#include "engine/host/window/GlScene.h"
#include "engine/host/window/ImGuiOverlay.h"
#include "engine/host/window/SdlHaptics.h"
#include "engine/host/window/SdlInput.h"
#include "engine/input/Input.h"
#include "engine/plugins/AnalyticsAppEvents.h"
#include "engine/scene/SceneFiles.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include <SDL.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cstdlib>
#include <fstream>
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

// Draws, and runs the immediate-mode pass, in the frame's drawing step.
class WindowDrawing final : public System {
public:
    // Throws ShaderError when the driver refuses the shaders.
    WindowDrawing(Runtime& runtime, SDL_Window* window)
        : runtime_(runtime), window_(window), scene_(std::make_unique<GlScene>()) {}
    // The GL objects go while their context is still there; the system itself lives on
    // with the runtime.
    void ReleaseGl() { scene_.reset(); }
    void Draw() override {
        glm::ivec2 size;
        SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
        if (scene_) {
            scene_->Draw(runtime_, glm::ivec4(0, 0, size.x, size.y), debugShapes);
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        DrawInterface(size);
    }

    // The interface, in creation order (parents under their children), on the overlay's
    // background layer: above the scene, below the overlay's windows.
    void DrawInterface(glm::ivec2 pixels) {
        ImDrawList* list = ImGui::GetBackgroundDrawList();
        const float toPixels =
            static_cast<float>(pixels.y) / static_cast<float>(std::max(runtime_.ScreenSize().y, 1));
        const float h = static_cast<float>(runtime_.ScreenSize().y);
        auto color = [](const Color& c) {
            return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
        };
        for (Scene* scene : {&runtime_.PersistentScene(), &runtime_.ActiveScene()}) {
            for (const auto& o : scene->Objects()) {
                if (!o->ActiveInHierarchy()) {
                    continue;
                }
                const auto* rect = o->GetComponent<RectTransform>();
                if (rect == nullptr) {
                    continue;
                }
                const auto corners = rect->WorldCorners();
                const ImVec2 min(corners[0].x * toPixels, (h - corners[2].y) * toPixels);
                const ImVec2 max(corners[2].x * toPixels, (h - corners[0].y) * toPixels);
                if (const auto* image = o->GetComponent<Image>(); image && image->Enabled()) {
                    list->AddRectFilled(min, max, color(image->GetColor()));
                }
                if (const auto* label = o->GetComponent<Label>(); label && label->Enabled()) {
                    const float size = static_cast<float>(label->FontSize()) * toPixels;
                    ImFont* font = labelFont ? labelFont : ImGui::GetFont();
                    const ImVec2 extent =
                        font->CalcTextSizeA(size, 1e9f, 0.0f, label->Text().c_str());
                    const ImVec2 at((min.x + max.x - extent.x) * 0.5f,
                                    (min.y + max.y - extent.y) * 0.5f);
                    list->AddText(font, size, at, color(label->GetColor()), label->Text().c_str());
                }
            }
        }
    }
    bool debugShapes = false;
    ImFont* labelFont = nullptr;

private:
    Runtime& runtime_;
    SDL_Window* window_;
    std::unique_ptr<GlScene> scene_;
};

} // namespace

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

int RunWindow(Runtime& runtime, const WindowOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Cannot start the window: ") + SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow(
        "Runner", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.size.x, options.size.y,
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
    SDL_GL_SetSwapInterval(0); // the loop paces itself to the target frame rate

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
    auto shutdown = [&] {
        Gui::SetBackend(nullptr);
        // The rumble device belongs to SDL, which ends here; the runtime lives on.
        runtime.GetSystem<Haptics>()->SetDevice(nullptr);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        SDL_GL_DeleteContext(gl);
        SDL_DestroyWindow(window);
        SDL_Quit();
    };

    // The game lays out for its configured screen height whatever the window's size: the
    // logical screen has that height and the window's aspect ratio, and drawing scales it
    // onto the window's pixels.
    const float logicalHeight = static_cast<float>(runtime.ScreenSize().y);
    auto screenOf = [window, logicalHeight] {
        glm::ivec2 size;
        SDL_GL_GetDrawableSize(window, &size.x, &size.y);
        const float scale = logicalHeight / static_cast<float>(std::max(size.y, 1));
        return glm::ivec2(glm::round(glm::vec2(size) * scale));
    };
    runtime.SetScreenSize(screenOf());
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

    runtime.GetSystem<Haptics>()->SetDevice(OpenSdlHaptics());

    int exitCode = runtime.LoadSceneNow(0) ? 0 : 1;
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double frameSeconds = 1.0 / 60.0;
    FramePacer pacer;
    for (int frame = 0; exitCode == 0 && (options.frames <= 0 || frame < options.frames); ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT) {
                runtime.RequestQuit();
            } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F1) {
                drawing->debugShapes = !drawing->debugShapes;
            } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F2 &&
                       event.key.repeat == 0) {
                Gui::OverlayToggled().Raise();
            } else if (event.type == SDL_WINDOWEVENT &&
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // A minimised window has no size; the game keeps the last real one.
                if (const glm::ivec2 screen = screenOf(); screen.x > 0 && screen.y > 0) {
                    runtime.SetScreenSize(screen);
                }
            } else if (event.type == SDL_WINDOWEVENT &&
                       (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                        event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) {
                // As a phone hides and shows an app: the app-events SDK tells the game.
                AppEventsSdk::Get().NotifyGameShown(event.window.event ==
                                                    SDL_WINDOWEVENT_FOCUS_GAINED);
            }
            if (input != nullptr) {
                glm::ivec2 windowSize;
                SDL_GetWindowSize(window, &windowSize.x, &windowSize.y);
                input->Handle(event, windowSize, screenOf());
            }
        }
        if (runtime.QuitRequested()) {
            break;
        }
        runtime.RunFrame(frameSeconds);
        if (runtime.LastContentError()) {
            exitCode = 1;
        }
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (options.screenshot && frame == options.screenshotFrame) {
            glm::ivec2 pixels;
            SDL_GL_GetDrawableSize(window, &pixels.x, &pixels.y);
            if (!SavePng(*options.screenshot, pixels)) {
                Log::Error("Cannot write the screenshot " + options.screenshot->string());
            }
        }
        SDL_GL_SwapWindow(window);

        // Pace to the target frame rate (the loader's or the overlay's), then measure what
        // the frame really took. The wait sleeps all but its last millisecond and spins
        // that, since a sleep may overshoot by a millisecond or more.
        const auto seconds = [&] {
            return static_cast<double>(SDL_GetPerformanceCounter()) / ticksPerSecond;
        };
        const double wait = pacer.WaitAfterFrame(seconds(), Time::TargetFrameRate());
        const double wake = seconds() + wait;
        if (wait > 0.002) {
            SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000.0));
        }
        while (seconds() < wake) {
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        frameSeconds = static_cast<double>(now - last) / ticksPerSecond;
        last = now;
    }
    runtime.Quit();
    if (options.saveScene) {
        std::ofstream out(*options.saveScene, std::ios::binary);
        out << SceneFiles::Save(runtime.ActiveScene(), runtime.GetProject()).dump(2) << "\n";
    }
    // The drawing system holds GL objects: it goes while the context is still there.
    drawing->ReleaseGl();
    shutdown();
    return exitCode;
}

} // namespace Engine
