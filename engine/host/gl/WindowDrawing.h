#pragma once

#include "engine/host/Letterbox.h"
#include "engine/host/Platform.h"
#include "engine/host/gl/GlScene.h"
#include "engine/host/gl/SpriteTextures.h"
#include "engine/runtime/Runtime.h"

#include <imgui.h>
#include <memory>

namespace Engine {

class Image;

// The window's (or the page's) drawing, as a system of its runtime: in the frame's drawing step the
// scene (GlScene) into the letterboxed picture, then the interface (images and labels of active
// elements, in creation order, parents under their children) on the overlay's background
// layer, above the scene and below the overlay's windows. The host calls `Draw` itself
// while the game is paused, to show the frozen frame.
class WindowDrawing final : public System {
public:
    // Throws ShaderError when the driver refuses the shaders.
    WindowDrawing(Runtime& runtime, Platform& platform);

    // The frame's drawing step: the scene, then the overlay's frame begun with the interface.
    void Draw() override;
    // The two halves, for the frozen frame under the pause menu, whose scene is drawn once.
    void DrawScene();
    void BeginOverlay();
    // The GL objects go while their context is still there; the system itself lives on
    // with the runtime.
    void ReleaseGl() {
        scene_.reset();
        sprites_.reset();
    }

    // The logical screen in the window, in points (input, the interface, the menu) and in
    // framebuffer pixels (GL).
    Letterbox PictureInPoints() const;
    Letterbox PictureInPixels() const;

    bool debugShapes = false;
    ImFont* labelFont = nullptr;

private:
    void DrawInterface(const Letterbox& picture);
    void DrawImage(ImDrawList& list, const Image& image, ImVec2 min, ImVec2 max, float scale);

    Runtime& runtime_;
    Platform& platform_;
    std::unique_ptr<GlScene> scene_;
    std::unique_ptr<SpriteTextures> sprites_;
};

} // namespace Engine
