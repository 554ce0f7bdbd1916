#pragma once

#include "engine/host/Platform.h"
#include "engine/host/gl/FrozenFrame.h"
#include "engine/host/gl/ImGuiOverlay.h"
#include "engine/runtime/Runtime.h"

#include <filesystem>
#include <imgui.h>

namespace Engine {

class WindowDrawing;

// The drawing every host that shows the game shares (OpenGL 3.3 core in the window,
// WebGL 2 in the browser): the runtime's drawing system (the scene, the interface), Dear
// ImGui with its OpenGL back end for the overlay and the pause menu, and screenshots read
// back from the framebuffer. The host makes the GL context current before and starts
// Dear ImGui's platform back end for its events after; it ends that back end before this
// goes.
class GlPresenter final : public Presenter {
public:
    // `glslVersion` is the first line of the overlay's shaders ("#version 330 core").
    // Throws ShaderError when the driver refuses the shaders.
    GlPresenter(Runtime& runtime, Platform& platform, const char* glslVersion, bool debugShapes);
    ~GlPresenter() override;
    GlPresenter(const GlPresenter&) = delete;
    GlPresenter& operator=(const GlPresenter&) = delete;

    PauseMenu::Choice DrawPaused(PauseMenu& menu, PlayerSettings& settings) override;
    void RenderOverlay() override;
    bool SaveScreenshot(const std::filesystem::path& file) override;
    void ToggleDebugShapes() override;
    void SetNotice(const std::string& text) override { notice_ = text; }

private:
    // Dear ImGui's context, its fonts and its GL back end, made first and ended last.
    struct Overlay {
        explicit Overlay(const char* glslVersion);
        ~Overlay();
        Overlay(const Overlay&) = delete;
        Overlay& operator=(const Overlay&) = delete;
        ImFont* labelFont = nullptr;
    };

    Overlay overlay_;
    ImGuiOverlay boxes_;
    Platform& platform_;
    WindowDrawing* drawing_ = nullptr;
    std::string notice_;
    FrozenFrame frozen_;
    // The game frame the kept picture shows; -1 for none (the debug shapes switched since).
    int frozenAt_ = -1;
};

} // namespace Engine
