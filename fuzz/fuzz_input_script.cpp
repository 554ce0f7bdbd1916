// The input script reader: a script is refused with one error naming its place, or read.
#include "engine/input/ScriptedInput.h"
#include "engine/scene/ContentError.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const Engine::InputScript script =
            Engine::InputScript::Parse(Fuzz::Text(data, size), "input/fuzz.json");
        (void)script;
    } catch (const Engine::ContentException& e) {
        if (e.Error().reason.empty() || e.Error().file != "input/fuzz.json") {
            Fuzz::Broken("a refusal without a reason or a file", e.Error().Describe());
        }
    }
    return 0;
}
