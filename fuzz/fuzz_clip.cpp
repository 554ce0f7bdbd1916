// The two clip readers from one file's text: the JSON reader, then the animation clip
// (content/animations/) and the animator clip (content/clips/) formats. Each refuses with
// a reason, or reads; an accepted animator clip writes out and reads back to the same.
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorClip.h"
#include "engine/scene/ContentError.h"
#include "engine/scene/JsonReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Json j;
    try {
        j = Engine::ParseJson(Fuzz::Text(data, size), "clips/Fuzz.json", Engine::JsonKinds::kClip);
    } catch (const Engine::ContentException& e) {
        if (e.Error().reason.empty() || e.Error().file != "clips/Fuzz.json") {
            Fuzz::Broken("a refusal without a reason or a file", e.Error().Describe());
        }
        return 0;
    }
    try {
        (void)Engine::AnimationClip::FromJson(j, "Fuzz");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).empty()) {
            Fuzz::Broken("an animation clip refused without a reason", j.dump());
        }
    }
    try {
        const Engine::AnimatorClip clip = Engine::AnimatorClip::FromJson(j);
        const Engine::Json written = clip.ToJson();
        if (Engine::AnimatorClip::FromJson(written).ToJson() != written) {
            Fuzz::Broken("an animator clip reads back to another clip", written.dump());
        }
    } catch (const Engine::FieldError& e) {
        if (std::string(e.what()).empty()) {
            Fuzz::Broken("an animator clip refused without a reason", j.dump());
        }
    }
    return 0;
}
