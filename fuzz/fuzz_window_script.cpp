// The window script reader: a script is refused with one error naming its place, or read
// into steps in frame order.
#include "engine/host/WindowScript.h"
#include "engine/scene/ContentError.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const Engine::WindowScript script =
            Engine::WindowScript::Parse(Fuzz::Text(data, size), "window/fuzz.json");
        for (size_t i = 1; i < script.steps.size(); ++i) {
            if (script.steps[i].frame < script.steps[i - 1].frame) {
                Fuzz::Broken("steps out of frame order", std::to_string(i));
            }
        }
    } catch (const Engine::ContentException& e) {
        if (e.Error().reason.empty() || e.Error().file != "window/fuzz.json") {
            Fuzz::Broken("a refusal without a reason or a file", e.Error().Describe());
        }
    }
    return 0;
}
