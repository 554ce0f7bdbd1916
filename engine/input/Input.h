#pragma once

#include "engine/input/InputDevice.h"
#include "engine/input/InputRecorder.h"
#include "engine/runtime/Runtime.h"

#include <memory>
#include <vector>

namespace Engine {

// Hands a pointer event to whatever receives presses (the interface). Registered from a
// static initialiser; called during the input step, for every event, in order.
using PointerRouter = void (*)(Runtime& runtime, const PointerEvent& event);
bool RegisterPointerRouter(PointerRouter router);

// Owns the runtime's input device and polls it in the input step of every frame, before
// any component's per-frame call, so that a press reaches the interface before the
// components that poll the device in the same frame.
class InputSystem final : public System {
public:
    explicit InputSystem(Runtime& runtime);
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The system of the runtime that is running, or none.
    static InputSystem* Current();

    InputDevice& Device() const { return *device_; }
    // Replaces the device; none gives a device with no touch and no mouse.
    void SetDevice(std::unique_ptr<InputDevice> device);

    // Writes down what the device delivers from the next poll on (`runner play --record`),
    // whichever device it is by then. The recorder lives as long as the system.
    InputRecorder& StartRecording(bool keepFrameTimes, int expectedFrames);
    // The recording started, or none.
    const InputRecorder* Recording() const { return recorder_.get(); }
    InputRecorder* Recording() { return recorder_.get(); }

    void PollInput() override;
    // The pointer events of the current frame.
    const std::vector<PointerEvent>& FrameEvents() const { return events_; }

private:
    Runtime& runtime_;
    std::unique_ptr<InputDevice> device_;
    std::vector<PointerEvent> events_;
    std::unique_ptr<InputRecorder> recorder_;
    static InputSystem* current_;
};

// The current runtime's input device, read the way game code reads it. Without a
// runtime every answer is "nothing there".
namespace Input {
bool TouchSupported();
bool MousePresent();
int TouchCount();
glm::vec2 TouchPosition(int index = 0);
bool MouseButton(int button);
glm::vec2 MousePosition();
} // namespace Input

} // namespace Engine
