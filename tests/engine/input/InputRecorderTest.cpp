#include "engine/input/InputRecorder.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "tests/support/TestRuntime.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Engine::InputScript;
using Engine::InputSystem;
using Engine::PointerEvent;
using Engine::ScriptedInput;
using Engine::SimulatedInput;

// What the game can see of the device after a frame's poll: its state and the pointers that
// went down or came up, in order. Device ids are left out: a recording numbers fingers
// afresh, and only their order and pairing reach the game.
std::string Seen() {
    const Engine::InputDevice& d = InputSystem::Current()->Device();
    std::string out = "touches";
    for (int i = 0; i < d.TouchCount(); ++i) {
        out += " (" + std::to_string(d.TouchPosition(i).x) + "," +
               std::to_string(d.TouchPosition(i).y) + ")";
    }
    out += d.MouseButtonHeld(0) ? "; mouse down" : "; mouse up";
    out += " (" + std::to_string(d.MousePosition().x) + "," + std::to_string(d.MousePosition().y) +
           ");";
    for (const PointerEvent& e : InputSystem::Current()->FrameEvents()) {
        out += e.kind == PointerEvent::Kind::Down ? " down" : " up";
        out += " (" + std::to_string(e.position.x) + "," + std::to_string(e.position.y) + ")";
    }
    return out;
}

// Frame by frame, what is done to the device before the frame runs.
using Timeline = std::vector<std::function<void(SimulatedInput&)>>;

struct Played {
    std::vector<std::string> seen;
    std::string script;
};

Played Record(SimulatedInput::Kind kind, const Timeline& timeline,
              const std::vector<double>& frameSeconds = {}) {
    TestSupport::TestRuntime rt;
    auto device = std::make_unique<SimulatedInput>(kind);
    SimulatedInput& input = *device;
    InputSystem::Current()->SetDevice(std::move(device));
    InputSystem::Current()->StartRecording(!frameSeconds.empty(), 0);
    Played played;
    for (size_t frame = 0; frame < timeline.size(); ++frame) {
        if (timeline[frame]) {
            timeline[frame](input);
        }
        frameSeconds.empty() ? rt->RunFrame() : rt->RunFrame(frameSeconds[frame]);
        played.seen.push_back(Seen());
    }
    played.script = InputSystem::Current()->Recording()->ScriptText();
    return played;
}

// Plays the recording until it quits.
std::vector<std::string> Replay(const InputScript& script) {
    TestSupport::TestRuntime rt;
    InputSystem::Current()->SetDevice(std::make_unique<ScriptedInput>(script));
    std::vector<std::string> seen;
    while (!rt->QuitRequested() && seen.size() < 1000) {
        rt->RunFrame();
        seen.push_back(Seen());
    }
    return seen;
}

TEST(InputRecorder, AReplayShowsTheGameWhatTheDeviceShowedIt) {
    const glm::vec2 odd{0.1f, 1919.3f}; // not a short decimal: it must come back bit for bit
    // Fingers with the ids a touch screen gives (large, negative), two at once, a tap within
    // one frame, a move and a lift within one frame, a press and a move within one frame.
    const Timeline touch = {
        nullptr,
        [](SimulatedInput& d) {
            d.Press({100, 200}, 1 << 30);
        },
        [](SimulatedInput& d) {
            d.Move({110, 220}, 1 << 30);
        },
        [odd](SimulatedInput& d) {
            d.Press(odd, -5);
            d.Move({300, 300}, -5);
        },
        [](SimulatedInput& d) {
            d.Move({120, 240}, 1 << 30);
            d.Release(1 << 30);
        },
        [](SimulatedInput& d) {
            d.Press({5, 5}, 7);
            d.Release(7);
        },
        nullptr,
        [](SimulatedInput& d) {
            d.Press({50, 60}, 7);
        },
        [](SimulatedInput& d) {
            d.Release(-5);
            d.Release(7);
        },
        nullptr,
    };
    // The mouse moves with its button up too, and a click within one frame is a tap.
    const Timeline mouse = {
        [](SimulatedInput& d) {
            d.Move({10, 10});
        },
        [odd](SimulatedInput& d) { d.Press(odd); },
        [](SimulatedInput& d) {
            d.Move({40, 50});
        },
        [](SimulatedInput& d) {
            d.Move({45, 55});
            d.Release();
            d.Move({70, 80});
        },
        [](SimulatedInput& d) {
            d.Press({1, 2});
            d.Release();
        },
        nullptr,
    };
    for (const auto& [kind, timeline] : {std::pair{SimulatedInput::Kind::Touch, touch},
                                         std::pair{SimulatedInput::Kind::Mouse, mouse}}) {
        SCOPED_TRACE(kind == SimulatedInput::Kind::Touch ? "touch" : "mouse");
        const Played played = Record(kind, timeline);
        const InputScript script = InputScript::Parse(played.script, "recording.json");
        EXPECT_EQ(script.device, kind);
        EXPECT_TRUE(script.frameSeconds.empty()) << "headless frames need no lengths";
        // The replay ends with the frame the recording ended with.
        EXPECT_EQ(Replay(script), played.seen) << played.script;
    }
}

TEST(InputRecorder, KeepsEveryFramesLengthExactly) {
    const std::vector<double> lengths = {0.016, 1.0 / 60.0, 0.0333333337, 0.5, 1e-3, 0.02};
    const Timeline timeline(lengths.size());
    const Played played = Record(SimulatedInput::Kind::Touch, timeline, lengths);
    const InputScript script = InputScript::Parse(played.script, "recording.json");
    EXPECT_EQ(script.frameSeconds, lengths);
    EXPECT_EQ(script.steps.size(), 1u) << "only the quit after the last frame";
    EXPECT_EQ(script.steps.back().action, InputScript::Action::Quit);
    EXPECT_EQ(script.steps.back().frame, static_cast<int>(lengths.size()) - 1);
}

} // namespace
