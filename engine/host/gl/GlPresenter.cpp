#include "engine/host/gl/GlPresenter.h"

#include "engine/core/Time.h"
#include "engine/host/gl/PauseMenuView.h"
#include "engine/host/gl/WindowDrawing.h"
#include "engine/ui/ImmediateGui.h"

#include <backends/imgui_impl_opengl3.h>
#include <memory>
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

} // namespace

GlPresenter::Overlay::Overlay(const char* glslVersion) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    // The interface's labels are drawn large; a vector font keeps them sharp. Without it
    // the overlay's own bitmap font is scaled.
    for (const char* font : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        if (std::filesystem::exists(font)) {
            ImGui::GetIO().Fonts->AddFontDefault();
            labelFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(font, 64.0f);
            break;
        }
    }
    ImGui_ImplOpenGL3_Init(glslVersion);
}

GlPresenter::Overlay::~Overlay() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
}

GlPresenter::GlPresenter(Runtime& runtime, Platform& platform, const char* glslVersion,
                         bool debugShapes)
    : overlay_(glslVersion), platform_(platform) {
    // The game lays out for its configured screen whatever the window's size: the picture
    // is letterboxed into the window.
    auto made = std::make_unique<WindowDrawing>(runtime, platform);
    drawing_ = static_cast<WindowDrawing*>(&runtime.AddSystem(std::move(made)));
    drawing_->labelFont = overlay_.labelFont;
    drawing_->debugShapes = debugShapes;
    Gui::SetBackend(&boxes_);
}

GlPresenter::~GlPresenter() {
    Gui::SetBackend(nullptr);
    frozen_.ReleaseGl();
    // The drawing system holds GL objects: they go while the context is still there; the
    // system itself lives on with the runtime.
    drawing_->ReleaseGl();
}

PauseMenu::Choice GlPresenter::DrawPaused(PauseMenu& menu, PlayerSettings& settings) {
    // No game frame runs under the menu: the scene is drawn once, then copied back.
    const glm::ivec2 pixels = platform_.SizeInPixels();
    if (frozenAt_ != Time::FrameCount() || !frozen_.Restore(pixels)) {
        drawing_->DrawScene();
        frozen_.Keep(pixels);
        frozenAt_ = Time::FrameCount();
    }
    drawing_->BeginOverlay();
    const Letterbox picture = drawing_->PictureInPoints();
    const glm::vec2 min = picture.ToWindow({0, static_cast<float>(picture.screen.y)});
    const glm::vec2 max = picture.ToWindow({static_cast<float>(picture.screen.x), 0});
    return DrawPauseMenu(menu, ImVec2(min.x, min.y), ImVec2(max.x, max.y), overlay_.labelFont,
                         settings, platform_.CanFullscreen());
}

void GlPresenter::RenderOverlay() {
    if (!notice_.empty()) {
        // A red bar over the top of the window, above the menu too, cut at its edge.
        ImDrawList* list = ImGui::GetForegroundDrawList();
        const float width = ImGui::GetIO().DisplaySize.x;
        const float height = ImGui::GetFontSize() * 2.0f;
        list->AddRectFilled(ImVec2(0, 0), ImVec2(width, height), IM_COL32(190, 20, 20, 240));
        list->PushClipRect(ImVec2(0, 0), ImVec2(width - 6, height));
        list->AddText(ImVec2(8, height * 0.25f), IM_COL32(255, 255, 255, 255), notice_.c_str());
        list->PopClipRect();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool GlPresenter::SaveScreenshot(const std::filesystem::path& file) {
    return SavePng(file, platform_.SizeInPixels());
}

void GlPresenter::ToggleDebugShapes() {
    drawing_->debugShapes = !drawing_->debugShapes;
    frozenAt_ = -1;
}

} // namespace Engine
