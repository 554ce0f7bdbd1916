#pragma once

#include "engine/host/Platform.h"

#include <vector>

namespace Engine {

// The browser page as the frame driver's platform, through emscripten's html5.h: the
// canvas's touch, mouse and keys, the tab's visibility and the window's focus, the canvas
// sized to its CSS box times the device's pixel ratio (capped), the page's clock. One
// finger plays: a second finger is ignored until the first is lifted. The browser shows
// the frame when the animation callback returns, so nothing is presented here.
class WebPlatform final : public Platform {
public:
    // `canvas` is the CSS selector of the page's canvas ("#canvas"); `maxPixelRatio` caps
    // the drawing buffer's density.
    WebPlatform(const char* canvas, double maxPixelRatio);
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // Whether the page was opened on a touch screen (the game's input is then a finger).
    bool Touch() const { return touch_; }
    // Follows the canvas's CSS size; called before each frame.
    void Resize();

    void PollEvents(FrameDriver& driver) override;
    void Perform(const WindowScript::Step& step) override;
    std::optional<double> Seconds() const override;
    void ApplyDisplaySettings(const PlayerSettings& settings) override;
    bool CanFullscreen() const override { return canFullscreen_; }
    glm::ivec2 SizeInPoints() const override { return points_; }
    glm::ivec2 SizeInPixels() const override { return pixels_; }
    void BeginOverlayFrame() override;
    void Present() override {}

    // For the page's event callbacks.
    bool FullscreenWanted() const { return fullscreen_; }
    void Push(const HostEvent& event);
    void Pointer(HostEvent::Kind kind, glm::vec2 at, int finger);

private:
    const char* canvas_;
    double maxPixelRatio_;
    bool touch_ = false;
    bool canFullscreen_ = false;
    glm::ivec2 points_{1, 1};
    glm::ivec2 pixels_{1, 1};
    std::vector<HostEvent> queue_;
    std::vector<HostEvent> handing_;
    // The finger that plays (-1: none down), as the browser numbers it.
    long finger_ = -1;
    // The overlay's pointer (Dear ImGui reads it at the start of its frame).
    glm::vec2 overlayPointer_{-1.0e6f};
    bool overlayDown_ = false;
    // A tap that began and ended between two frames still reaches the overlay as a press.
    bool overlayPressed_ = false;
    double lastOverlayFrame_ = 0;
    bool fullscreen_ = false;
};

} // namespace Engine
