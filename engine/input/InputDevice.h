#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace Engine {

class Runtime;

// A pointer going down or coming up: a finger touching or leaving the screen, or the
// primary mouse button going down or up.
struct PointerEvent {
    enum class Kind { Down, Up };
    static constexpr int kMouse = -1;

    Kind kind = Kind::Down;
    int pointerId = 0;     // the finger, or kMouse
    glm::vec2 position{0}; // pixels, origin at the bottom left
};

// What the game can ask of the player's input hardware. Positions are pixels with the
// origin at the bottom left of the screen.
class InputDevice {
public:
    virtual ~InputDevice() = default;

    virtual bool TouchSupported() const = 0;
    virtual bool MousePresent() const = 0;
    // Touches held now.
    virtual int TouchCount() const = 0;
    // The index-th touch held, oldest first; (0, 0) when there is no such touch.
    virtual glm::vec2 TouchPosition(int index) const = 0;
    // Button 0 is the primary button.
    virtual bool MouseButtonHeld(int button) const = 0;
    virtual glm::vec2 MousePosition() const = 0;

    // Brings the device to the state of the frame that is starting, and appends the
    // pointers that went down or came up since the last poll, in the order they did.
    virtual void Poll(Runtime& runtime, std::vector<PointerEvent>& events) = 0;
};

// No touch screen and no mouse.
class NoInputDevice final : public InputDevice {
public:
    bool TouchSupported() const override { return false; }
    bool MousePresent() const override { return false; }
    int TouchCount() const override { return 0; }
    glm::vec2 TouchPosition(int) const override { return {0, 0}; }
    bool MouseButtonHeld(int) const override { return false; }
    glm::vec2 MousePosition() const override { return {0, 0}; }
    void Poll(Runtime&, std::vector<PointerEvent>&) override {}
};

} // namespace Engine
