/*
 * Draws a frame in two passes: the scene through GL in framebuffer pixels, then images and labels
 * into Dear ImGui's background list in points. Both passes fit the same logical screen into the
 * window, once per unit, so they line up on displays where a point is several pixels. The
 * interface is rebuilt from the scenes' objects on each call, with sprites fetched from the
 * texture cache. BeginOverlay leaves the ImGui frame open, so ending and rendering it falls to the
 * caller.
 */
#include "engine/host/gl/WindowDrawing.h"

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <backends/imgui_impl_opengl3.h>

namespace Engine {

WindowDrawing::WindowDrawing(Runtime& runtime, Platform& platform)
    : runtime_(runtime), platform_(platform), scene_(std::make_unique<GlScene>()),
      sprites_(std::make_unique<SpriteTextures>()) {}

Letterbox WindowDrawing::PictureInPoints() const {
    return Letterbox::Fit(runtime_.ScreenSize(), platform_.SizeInPoints());
}

Letterbox WindowDrawing::PictureInPixels() const {
    return Letterbox::Fit(runtime_.ScreenSize(), platform_.SizeInPixels());
}

void WindowDrawing::Draw() {
    DrawScene();
    BeginOverlay();
}

void WindowDrawing::DrawScene() {
    // After ReleaseGl there is no scene drawer, and the call does nothing.
    if (scene_) {
        const Letterbox pixels = PictureInPixels();
        scene_->Draw(runtime_, glm::ivec4(pixels.origin, pixels.size), debugShapes);
    }
}

void WindowDrawing::BeginOverlay() {
    // The order matters: the platform fills in display size, time step and pointer, which
    // ImGui::NewFrame reads, and the background list can be filled only once that frame has begun.
    ImGui_ImplOpenGL3_NewFrame();
    platform_.BeginOverlayFrame();
    ImGui::NewFrame();
    DrawInterface(PictureInPoints());
}

void WindowDrawing::DrawImage(ImDrawList& list, const Image& image, ImVec2 min, ImVec2 max,
                              float scale) {
    const Color& c = image.GetColor();
    const ImU32 tint = ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
    const Sprite& sprite = image.GetSprite();
    // Without a sprite, after ReleaseGl, or when the file failed to load, this is 0 and the image
    // becomes a plain tinted rectangle.
    const GLuint texture = sprite.Empty() || !sprites_ ? 0 : sprites_->Texture(sprite);
    if (texture == 0) {
        list.AddRectFilled(min, max, tint);
        return;
    }
    // GL's texture name is what the overlay's GL back end takes as a texture id.
    const ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture));
    if (image.PreserveAspect()) {
        const float w = max.x - min.x;
        const float h = max.y - min.y;
        // The smaller ratio wins, so the whole sprite stays inside. A 200x100 sprite in a 100x100
        // rectangle gets min(0.5, 1) = 0.5, is drawn 100x50 and moves down by 25 to sit centred.
        const float fit =
            std::min(w / static_cast<float>(sprite.size.x), h / static_cast<float>(sprite.size.y));
        const ImVec2 size(static_cast<float>(sprite.size.x) * fit,
                          static_cast<float>(sprite.size.y) * fit);
        min = ImVec2(min.x + (w - size.x) * 0.5f, min.y + (h - size.y) * 0.5f);
        max = ImVec2(min.x + size.x, min.y + size.y);
    }
    if (image.Border() <= 0) {
        list.AddImage(id, min, max, ImVec2(0, 0), ImVec2(1, 1), tint);
        return;
    }
    // Nine slices: the corners keep their size, so a rounded frame stays round.
    const float border =
        std::min(static_cast<float>(image.Border()),
                 static_cast<float>(std::min(sprite.size.x, sprite.size.y)) * 0.5f);
    // The border is in sprite pixels and is scaled to points here. Capping it at half the
    // rectangle keeps opposite corners from overlapping: a border of 20 at scale 0.5 gives 10, but
    // in a rectangle 16 points high it becomes 8 and the middle row has no height.
    const float edge = std::min({border * scale, (max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f});
    const float xs[4] = {min.x, min.x + edge, max.x - edge, max.x};
    const float ys[4] = {min.y, min.y + edge, max.y - edge, max.y};
    // Texture coordinates use the unscaled border, as a share of the sprite: a border of 16 on a
    // width of 64 cuts at 0.25 and 0.75.
    const float us[4] = {0, border / static_cast<float>(sprite.size.x),
                         1 - border / static_cast<float>(sprite.size.x), 1};
    const float vs[4] = {0, border / static_cast<float>(sprite.size.y),
                         1 - border / static_cast<float>(sprite.size.y), 1};
    // Corner cells keep their proportions, edge cells stretch along one axis and the centre along
    // both.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            list.AddImage(id, ImVec2(xs[col], ys[row]), ImVec2(xs[col + 1], ys[row + 1]),
                          ImVec2(us[col], vs[row]), ImVec2(us[col + 1], vs[row + 1]), tint);
        }
    }
}

void WindowDrawing::DrawInterface(const Letterbox& picture) {
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const float toPoints = picture.Scale();
    auto color = [](const Color& c) {
        return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
    };
    // The persistent scene goes first, so the active scene's elements cover it where they overlap.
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
            // Window y grows downward while the elements' y grows upward, so the top edge comes
            // from corner 2 and the bottom from corner 0.
            const glm::vec2 topLeft = picture.ToWindow({corners[0].x, corners[2].y});
            const glm::vec2 bottomRight = picture.ToWindow({corners[2].x, corners[0].y});
            const ImVec2 min(topLeft.x, topLeft.y);
            const ImVec2 max(bottomRight.x, bottomRight.y);
            // The image is added before the label, so an element that has both shows its text on
            // top.
            if (const auto* image = o->GetComponent<Image>(); image && image->Enabled()) {
                DrawImage(*list, *image, min, max, toPoints);
            }
            if (const auto* label = o->GetComponent<Label>(); label && label->Enabled()) {
                ImFont* font = labelFont ? labelFont : ImGui::GetFont();
                float size = static_cast<float>(label->FontSize()) * toPoints;
                // The huge width limit and the wrap width of 0 measure the text without clipping
                // or wrapping.
                ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0.0f, label->Text().c_str());
                // A text too long (or too tall) for its rectangle shrinks until it fits.
                const float fit = std::min({1.0f, (max.x - min.x) / std::max(extent.x, 1.0f),
                                            (max.y - min.y) / std::max(extent.y, 1.0f)});
                // Text measuring 200x20 in a 100x30 rectangle gives min(1, 0.5, 1.5) = 0.5.
                // Scaling the measured extent along with the size keeps the centring below right
                // without measuring again. Short text is never enlarged, and the floor of 1 in the
                // divisors covers empty text.
                if (fit < 1.0f) {
                    size *= fit;
                    extent = ImVec2(extent.x * fit, extent.y * fit);
                }
                const ImVec2 at((min.x + max.x - extent.x) * 0.5f,
                                (min.y + max.y - extent.y) * 0.5f);
                if (label->HasOutline()) {
                    // Eight copies around the text make its rim; they fade with the text.
                    Color rim = label->OutlineColor();
                    rim.a *= label->GetColor().a;
                    const float r = label->OutlineWidth() * toPoints;
                    // 0.7071 is about 1/√2, which puts the diagonal copies as far out as the
                    // straight ones: for r = 2, d is about 1.41.
                    const float d = r * 0.7071f;
                    const ImVec2 around[8] = {{r, 0}, {-r, 0}, {0, r},  {0, -r},
                                              {d, d}, {-d, d}, {d, -d}, {-d, -d}};
                    for (const ImVec2& step : around) {
                        list->AddText(font, size, ImVec2(at.x + step.x, at.y + step.y), color(rim),
                                      label->Text().c_str());
                    }
                }
                // Added last so the text covers the inner part of its rim.
                list->AddText(font, size, at, color(label->GetColor()), label->Text().c_str());
            }
        }
    }
}

} // namespace Engine
