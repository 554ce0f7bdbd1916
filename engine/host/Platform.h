#pragma once

#include "engine/host/PauseMenu.h"
#include "engine/host/WindowScript.h"

#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <string>

namespace Engine {

class FrameDriver;
struct PlayerSettings;

// What happened to the host's window (or page) since the last frame, in the host's own
// terms translated into the few the game hears of. Points are window points, origin top
// left, as window systems and browsers give them.
struct HostEvent {
    enum class Kind {
        Quit,         // the window closed, Ctrl+Q
        Escape,       // back in the pause menu, or open it
        DebugShapes,  // F1: the physics' shapes over the picture
        FrameRateBox, // F2: the overlay's frame rate box
        Reload,       // F5: the active level read again from its files
        Hidden,       // focus lost, minimised, the tab hidden: pauses
        Shown,        // focus or the window back: the menu stays open
        // Out of fullscreen, or into it, without the game asking (the browser's Esc, back
        // gesture or control; the window manager's key or button): the setting follows, as
        // if the player had ticked or unticked it.
        FullscreenLeft,
        FullscreenEntered,
        PointerDown,
        PointerMove,
        PointerUp
    };
    Kind kind = Kind::Quit;
    glm::vec2 at{0};
    int finger = 0; // the mouse and each finger have their own number
};

// What a host provides. Each host (headless, the SDL window, the browser) implements this
// in one file or folder of its own, and calls `FrameDriver::Frame` once per frame shown:
// from a loop where it may block, from the browser's animation callback where it may not.
// Everything the hosts share (pausing, focus, the menu's choices, input mapping, frame
// times, scripted events, screenshots, the end of the run) is the driver's.
class Platform {
public:
    virtual ~Platform() = default;

    // Hands the events that arrived since the last frame to `driver.OnEvent`, in order.
    virtual void PollEvents(FrameDriver& driver) = 0;
    // Whether the last `PollEvents` found anything at all, an event the driver does not
    // hear of included (an expose, a hover over the menu): under the pause menu the frozen
    // picture is drawn again only then. A host that cannot tell says yes.
    virtual bool HadEvents() const { return true; }
    // A window script's step as the host's own event (or request), so that the same code
    // paths run as when a player does it; it arrives with the next `PollEvents`.
    virtual void Perform(const WindowScript::Step& step) = 0;
    // Seconds on a monotonic clock, for frames that last as long as they really take;
    // none where frames have no real length (headless: 1 / target frame rate each).
    virtual std::optional<double> Seconds() const = 0;
    // The player's display choices (vsync, fullscreen), at the start and when changed.
    virtual void ApplyDisplaySettings(const PlayerSettings& settings) = 0;
    // Whether the window or page can be made fullscreen at all: where it cannot (a browser
    // without element fullscreen) the settings page's Fullscreen cannot be ticked.
    virtual bool CanFullscreen() const { return true; }
    // The window's size in points (events, the interface, the menu) and in framebuffer
    // pixels (GL); they differ on a high-density display.
    virtual glm::ivec2 SizeInPoints() const = 0;
    virtual glm::ivec2 SizeInPixels() const = 0;
    // Starts the overlay's frame with the host's input and display size (Dear ImGui's
    // platform back end), before anything of the frame is drawn.
    virtual void BeginOverlayFrame() = 0;
    // Shows the frame just drawn (a buffer swap; nothing where the browser shows it when
    // the frame's callback returns, or where nothing is drawn).
    virtual void Present() = 0;
};

// The drawing side of a host that shows the game: the frozen frame under the pause menu,
// the overlay, screenshots. The GL drawing (engine/host/gl) is one, for the window and the
// browser alike; headless has none.
class Presenter {
public:
    virtual ~Presenter() = default;

    // Draws the frozen frame dimmed with the pause menu over it; returns the player's
    // choice of this frame. `settings` is edited in place (SettingsChanged says it was).
    virtual PauseMenu::Choice DrawPaused(PauseMenu& menu, PlayerSettings& settings) = 0;
    // Puts the overlay drawn this frame (the interface, the menu) into the frame.
    virtual void RenderOverlay() = 0;
    // Saves the frame just drawn as a PNG; false when it cannot be written.
    virtual bool SaveScreenshot(const std::filesystem::path& file) = 0;
    virtual void ToggleDebugShapes() = 0;
    // One line shown over the picture until it is replaced; empty shows nothing (live
    // reload's content errors).
    virtual void SetNotice(const std::string& /*text*/) {}
};

} // namespace Engine
