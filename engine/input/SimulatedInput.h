#pragma once

#include "engine/input/InputDevice.h"

#include <vector>

namespace Engine {

// A touch screen or a mouse whose fingers or button are moved by code: the scripted
// device, tools and tests. Presses, moves and releases are queued and take effect at the
// next poll, in the order they were given.
class SimulatedInput : public InputDevice {
public:
    // None: no touch screen and no mouse, so nothing it is given takes effect.
    enum class Kind { Touch, Mouse, None };

    explicit SimulatedInput(Kind kind);

    Kind GetKind() const { return kind_; }

    // A press of a finger that is already down, and a move or release of one that is not,
    // change nothing. The mouse has one button and ignores `finger`; it can move while
    // its button is up.
    void Press(glm::vec2 position, int finger = 0);
    void Move(glm::vec2 position, int finger = 0);
    void Release(int finger = 0);

    bool TouchSupported() const override { return kind_ == Kind::Touch; }
    bool MousePresent() const override { return kind_ == Kind::Mouse; }
    int TouchCount() const override { return static_cast<int>(touches_.size()); }
    glm::vec2 TouchPosition(int index) const override;
    bool MouseButtonHeld(int button) const override { return button == 0 && mouseHeld_; }
    glm::vec2 MousePosition() const override { return mousePosition_; }
    void Poll(Runtime& runtime, std::vector<PointerEvent>& events) override;

    bool IsDown(int finger) const;
    // Where the finger (or the mouse) is; (0, 0) for a finger that is not down.
    glm::vec2 PositionOf(int finger) const;

protected:
    enum class ActionType { Press, Move, Release };
    struct Action {
        ActionType type = ActionType::Press;
        int finger = 0;
        glm::vec2 position{0};
    };
    // Applies one action at once.
    void Apply(const Action& action, std::vector<PointerEvent>& events);

private:
    struct Touch {
        int finger = 0;
        glm::vec2 position{0};
    };

    Kind kind_;
    std::vector<Action> queued_;
    std::vector<Touch> touches_; // oldest first
    bool mouseHeld_ = false;
    glm::vec2 mousePosition_{0};
};

} // namespace Engine
