/*
 * Holds the current input device and hands out what it delivers. Each PollInput refills the
 * frame's event list from the device, lets a running recorder note it, then passes the events to
 * the registered routers. The Input functions read the same device through the current system.
 */
#include "engine/input/Input.h"

namespace Engine {

InputSystem* InputSystem::current_ = nullptr;

namespace {
// Built on first use, so static initialisers in other files can register in whatever order they
// run.
std::vector<PointerRouter>& Routers() {
    static std::vector<PointerRouter> routers;
    return routers;
}

[[maybe_unused]] const bool kRegistered =
    RegisterSystemFactory([](Runtime& runtime) -> std::unique_ptr<System> {
        return std::make_unique<InputSystem>(runtime);
    });

const NoInputDevice kNoDevice;
} // namespace

bool RegisterPointerRouter(PointerRouter router) {
    Routers().push_back(router);
    return true;
}

InputSystem::InputSystem(Runtime& runtime)
    : runtime_(runtime), device_(std::make_unique<NoInputDevice>()) {
    // A frame rarely sees more than a few presses; the list keeps its room after that.
    events_.reserve(16);
    current_ = this;
}

InputSystem::~InputSystem() {
    // A newer system may have taken over current_; destroying the older one must not clear it.
    if (current_ == this) {
        current_ = nullptr;
    }
}

InputSystem* InputSystem::Current() {
    return current_;
}

void InputSystem::SetDevice(std::unique_ptr<InputDevice> device) {
    // Keeps device_ non-null, which Device() and PollInput rely on when they dereference it.
    device_ = device ? std::move(device) : std::make_unique<NoInputDevice>();
}

InputRecorder& InputSystem::StartRecording(bool keepFrameTimes, int expectedFrames) {
    recorder_ = std::make_unique<InputRecorder>(keepFrameTimes, expectedFrames);
    return *recorder_;
}

void InputSystem::PollInput() {
    events_.clear();
    device_->Poll(runtime_, events_);
    if (recorder_) {
        // Recorded before routing, so the frame's input is noted before a router can react to it.
        recorder_->Record(*device_, events_);
    }
    for (const PointerEvent& e : events_) {
        for (PointerRouter route : Routers()) {
            route(runtime_, e);
        }
    }
}

namespace Input {
namespace {
const InputDevice& Device() {
    const InputSystem* system = InputSystem::Current();
    if (system == nullptr) {
        return kNoDevice;
    }
    return system->Device();
}
} // namespace

bool TouchSupported() {
    return Device().TouchSupported();
}
bool MousePresent() {
    return Device().MousePresent();
}
int TouchCount() {
    return Device().TouchCount();
}
glm::vec2 TouchPosition(int index) {
    return Device().TouchPosition(index);
}
bool MouseButton(int button) {
    return Device().MouseButtonHeld(button);
}
glm::vec2 MousePosition() {
    return Device().MousePosition();
}
} // namespace Input

} // namespace Engine
