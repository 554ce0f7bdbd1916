#include "game/Testing/FPS.h"

#include "engine/core/Time.h"
#include "engine/ui/ImmediateGui.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <thread>

namespace Testing {

ENGINE_REGISTER_COMPONENT(
    FPS, "Testing.FPS",
    "The developer's frame-rate box, and the frame limiter: it sets the target frame rate.")

namespace {
// The "0.0" number pattern: at least one integer digit and exactly one decimal, with a full
// stop (the program runs in the C locale). An empty window's mean is 1 / 0, written as
// "Infinity" (the overlay's font has no infinity sign).
template <class Out> Out OneDecimal(Out out, float value) {
    if (std::isinf(value)) {
        return fmt::format_to(out, "{}", value > 0 ? "Infinity" : "-Infinity");
    }
    if (std::isnan(value)) {
        return fmt::format_to(out, "NaN");
    }
    // Halves round away from zero, as the pattern does (printf would round them to even).
    return fmt::format_to(out, "{:.1f}", std::round(static_cast<double>(value) * 10.0) / 10.0);
}
} // namespace

FPS::FPS() {
    // The text is rebuilt every second; its room is kept, so that costs no allocation.
    showString.reserve(128);
}

void FPS::Reflect(Engine::Fields<FPS>& f) {
    // -1 (or 0) is no limit, a delay below 1 none; one of more than a second a frame would
    // only stall the game.
    f.Field("_targetFrameRate", &FPS::_targetFrameRate).Range(-1, 1000);
    f.Field("_enabledFPS", &FPS::_enabledFPS);
    f.Field("_simulateDelay", &FPS::_simulateDelay).Range(-1000, 1000);
}

void FPS::OnCreate() {
    Engine::Time::SetTargetFrameRate(_targetFrameRate);
    SetEnabled(_enabledFPS);
    if (_simulateDelay >= 1) {
        SleepOnUpdate.Set<&FPS::Sleep>(this);
    }
    Engine::Gui::OverlayToggled().Subscribe<&FPS::ToggleOverlay>(this);
}

void FPS::OnDestroy() {
    Engine::Gui::OverlayToggled().Unsubscribe<&FPS::ToggleOverlay>(this);
}

void FPS::ToggleOverlay() {
    SetEnabled(!Enabled());
}

void FPS::Sleep() {
    std::this_thread::sleep_for(std::chrono::milliseconds(_simulateDelay));
}

void FPS::OnFrame() {
    const float now = Engine::Time::RealTime();
    if (lastFrame < std::trunc(now)) {
        UpdateMax();
    }
    const float dt = now - lastFrame;
    lastFrame = now;
    ++localFPS;
    if (dt > localMax) {
        localMax = dt;
    }
    if (dt < localMin) {
        localMin = dt;
    }
    SleepOnUpdate.Invoke();
}

void FPS::UpdateMax() {
    max = localMax;
    min = localMin;
    fps = static_cast<float>(localFPS);
    avarage = 1.0f / fps;
    localFPS = 0;
    localMax = 0;
    localMin = std::numeric_limits<float>::max();

    // Built in room on the stack, so the steady path allocates nothing.
    fmt::basic_memory_buffer<char, 128> text;
    auto out = std::back_inserter(text);
    out = fmt::format_to(out, "fps:");
    out = OneDecimal(out, fps);
    out = fmt::format_to(out, " frame:");
    out = OneDecimal(out, avarage * 1000.0f);
    out = fmt::format_to(out, " [");
    out = OneDecimal(out, min * 1000.0f);
    out = fmt::format_to(out, ", ");
    out = OneDecimal(out, max * 1000.0f);
    fmt::format_to(out, "]");
    showString.assign(text.data(), text.size());
}

void FPS::OnGui() {
    Engine::Gui::BeginVertical("box", 200.0f);
    Engine::Gui::Label(showString);
    Engine::Gui::EndVertical();
}

} // namespace Testing
