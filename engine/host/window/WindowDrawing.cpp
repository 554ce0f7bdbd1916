/*
 * Draws one frame: the scene through the shared GL code, then the interface as filled rectangles
 * and centred text in ImGui's background list. Both halves fit the logical screen into the window
 * with the same letterbox rule, in drawable pixels for GL and in window points for ImGui. Draw
 * leaves the ImGui frame open, so its caller can still add to it and has to end it.
 */
#include "engine/host/window/WindowDrawing.h"

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

namespace Engine {

WindowDrawing::WindowDrawing(Runtime& runtime, SDL_Window* window)
    : runtime_(runtime), window_(window), scene_(std::make_unique<GlScene>()) {}

Letterbox WindowDrawing::PictureInPoints() const {
    glm::ivec2 size;
    SDL_GetWindowSize(window_, &size.x, &size.y);
    return Letterbox::Fit(runtime_.ScreenSize(), size);
}

// On a high-density display the drawable can be larger than the window, say 1600x1200 pixels for
// 800x600 points, so GL needs its own fit.
Letterbox WindowDrawing::PictureInPixels() const {
    glm::ivec2 size;
    SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
    return Letterbox::Fit(runtime_.ScreenSize(), size);
}

void WindowDrawing::Draw() {
    if (scene_) {
        const Letterbox pixels = PictureInPixels();
        scene_->Draw(runtime_, glm::ivec4(pixels.origin, pixels.size), debugShapes);
    }
    // The backends go first because ImGui::NewFrame uses the display size and frame time that the
    // SDL one sets.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawInterface(PictureInPoints());
}

void WindowDrawing::DrawInterface(const Letterbox& picture) {
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const float toPoints = picture.Scale();
    auto color = [](const Color& c) {
        return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
    };
    // The list paints in the order of adding, so the active scene covers the persistent one.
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
            // World y grows upward and ImGui's downward, so the top edge takes its y from corner
            // 2.
            const glm::vec2 topLeft = picture.ToWindow({corners[0].x, corners[2].y});
            const glm::vec2 bottomRight = picture.ToWindow({corners[2].x, corners[0].y});
            const ImVec2 min(topLeft.x, topLeft.y);
            const ImVec2 max(bottomRight.x, bottomRight.y);
            if (const auto* image = o->GetComponent<Image>(); image && image->Enabled()) {
                list->AddRectFilled(min, max, color(image->GetColor()));
            }
            if (const auto* label = o->GetComponent<Label>(); label && label->Enabled()) {
                ImFont* font = labelFont ? labelFont : ImGui::GetFont();
                float size = static_cast<float>(label->FontSize()) * toPoints;
                ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, label->Text().c_str());
                // A text too long (or too tall) for its rectangle shrinks until it fits.
                const float fit = std::min({1.0f, (max.x - min.x) / std::max(extent.x, 1.0f),
                                            (max.y - min.y) / std::max(extent.y, 1.0f)});
                // Text 200 wide in a rectangle 100 wide gives a fit of 0.5, and size 24 becomes
                // 12. The extent shrinks by the same factor instead of being measured again.
                if (fit < 1.0f) {
                    size *= fit;
                    extent = ImVec2(extent.x * fit, extent.y * fit);
                }
                const ImVec2 at((min.x + max.x - extent.x) * 0.5f,
                                (min.y + max.y - extent.y) * 0.5f);
                list->AddText(font, size, at, color(label->GetColor()), label->Text().c_str());
            }
        }
    }
}

} // namespace Engine
