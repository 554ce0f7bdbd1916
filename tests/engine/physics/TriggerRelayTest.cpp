/*
 * Drops a ball through a trigger and checks which operations a relay calls on another object. The
 * scenes are JSON text put together per test, loaded through SceneText and stepped with RunFrames;
 * the relay's bindings then call a recording component, whose list the tests compare. Bindings are
 * resolved against the objects and their operations at load, so the refusal cases run no frames.
 */
#include "engine/physics/TriggerRelay.h"
#include "engine/scene/SceneFiles.h"
#include "tests/engine/ui/SceneText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Hears the relay's calls, one operation of each argument kind.
struct Listener : Engine::Component {
    // Holds one entry per call in call order, so comparing the whole list also catches a repeated,
    // missing or reordered call.
    std::vector<std::string> heard;
    void Ping() { heard.push_back("ping"); }
    void Count(std::int32_t n) { heard.push_back("count " + std::to_string(n)); }
    // std::to_string prints six decimals, so 0.5 is heard as "slow 0.500000".
    void Slow(float f) { heard.push_back("slow " + std::to_string(f)); }
    void Say(const std::string& s) { heard.push_back("say " + s); }
    static void Reflect(Engine::Fields<Listener>& f) {
        // These strings are what a binding's "operation" must match, and the pointed-to signature
        // decides which argument it may carry.
        f.Operation("Ping", &Listener::Ping)
            .Operation("Count", &Listener::Count)
            .Operation("Slow", &Listener::Slow)
            .Operation("Say", &Listener::Say);
    }
};
ENGINE_REGISTER_COMPONENT(Listener, "Tests.Relay.Listener")

// A ball of the given tag falls through a relay's trigger onto a floor below it.
std::string FallScene(const std::string& tag, const std::string& bindings, bool once = true) {
    // The bindings go in as raw JSON, so several need commas between them. The relay must stay the
    // second component of the first object, since the tests address it by index. The trigger spans
    // heights 1.5 to 2.5 and the floor's top is at 0, so the ball, starting at 5, passes right
    // through.
    return R"({"objects": [
        {"name": "Pad", "transform": {"position": [0, 2, 0]}, "components": [
            {"type": "BoxCollider", "_isTrigger": true, "_size": [4, 1, 4]},
            {"type": "TriggerRelay", "_once": )" +
           std::string(once ? "true" : "false") + R"(, "_onEnter": [)" + bindings + R"(]}]},
        {"name": "Floor", "transform": {"position": [0, -0.5, 0]}, "components": [
            {"type": "BoxCollider", "_size": [10, 1, 10]}]},
        {"name": "Ball", "tag": ")" +
           tag + R"(", "transform": {"position": [0, 5, 0]}, "components": [
            {"type": "Rigidbody"}, {"type": "SphereCollider", "_radius": 0.3}]},
        {"name": "Ear", "components": [{"type": "Tests.Relay.Listener"}]}]})";
}

TEST(TriggerRelay, CallsItsBindingsWithTheirArgumentsWhenTheTaggedColliderEnters) {
    TestSupport::SceneText scene(FallScene("Player", R"(
        {"target": "Ear", "operation": "Ping"},
        {"target": "Ear", "operation": "Count", "argument": 3},
        {"target": "Ear@Tests.Relay.Listener", "operation": "Slow", "argument": 0.5},
        {"target": "Ear", "operation": "Say", "argument": "hi"})"));
    ASSERT_TRUE(scene.loaded) << scene->LastContentError()->Describe();
    scene->RunFrames(120);
    EXPECT_EQ(scene.Get<Listener>("Ear").heard,
              (std::vector<std::string>{"ping", "count 3", "slow 0.500000", "say hi"}));
    EXPECT_TRUE(scene.Get<Engine::TriggerRelay>("Pad").Fired());

    // Saved as written, argument and all.
    const Engine::Json saved = Engine::SceneFiles::Save(scene->ActiveScene(), scene->GetProject());
    // Index 1 is the Count binding. The scene gave its target as plain "Ear", but the saved one
    // also names the component type; the argument is still the integer 3.
    EXPECT_EQ(saved["objects"][0]["components"][1]["_onEnter"][1],
              (Engine::Json{{"target", "Ear@Tests.Relay.Listener"},
                            {"operation", "Count"},
                            {"argument", 3}}));
}

// The scene sets no tag on the relay, so its default does the filtering. The fall is the same one
// that fires the relay for "Player", so an empty list comes from the tag.
TEST(TriggerRelay, OtherTagsPassUnheard) {
    TestSupport::SceneText scene(FallScene("Finish", R"({"target": "Ear", "operation": "Ping"})"));
    ASSERT_TRUE(scene.loaded);
    scene->RunFrames(120);
    EXPECT_TRUE(scene.Get<Listener>("Ear").heard.empty());
}

TEST(TriggerRelay, BadBindingsAreRefusedWhenTheSceneLoads) {
    struct Case {
        const char* binding;
        // Path within the relay component; the loop puts the relay's own path in front.
        const char* field;
        const char* reason;
    };
    // The blamed field depends on what is wrong: "Explode" exists on no component, so the
    // operation is at fault, while "Ping" exists but not on Floor, so the target is. A missing
    // argument is reported on the binding itself, having no member to point at.
    const Case cases[] = {
        {R"({"target": "Ear", "operation": "Explode"})", "/_onEnter/0/operation",
         "no component has an operation 'Explode'"},
        {R"({"target": "Floor", "operation": "Ping"})", "/_onEnter/0/target",
         "object 'Floor' has no component with an operation 'Ping'"},
        {R"({"target": "Ear", "operation": "Count", "argument": "three"})", "/_onEnter/0/argument",
         "takes an integer, not a text"},
        {R"({"target": "Ear", "operation": "Count", "argument": 1.5})", "/_onEnter/0/argument",
         "takes an integer, not a number"},
        {R"({"target": "Ear", "operation": "Say", "argument": 2})", "/_onEnter/0/argument",
         "takes a text, not an integer"},
        {R"({"target": "Ear", "operation": "Count"})", "/_onEnter/0",
         "takes an integer as \"argument\""},
        {R"({"target": "Ear", "operation": "Ping", "argument": 1})", "/_onEnter/0/argument",
         "takes no argument"},
        {R"({"target": "Nowhere", "operation": "Ping"})", "/_onEnter/0/target",
         "no object at path"},
        {R"({"operation": "Ping"})", "/_onEnter/0/target", "a path to an object"},
        {R"({"target": "Ear", "operation": "Ping", "when": 1})", "/_onEnter/0/when",
         "unknown member"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        TestSupport::SceneText scene(FallScene("Player", c.binding));
        ASSERT_FALSE(scene.loaded);
        const auto& error = scene->LastContentError();
        // Stops the test before the error is dereferenced below.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->field, std::string("/objects/0/components/1") + c.field);
        // Matches only a part of the message, so wording around it may change.
        EXPECT_NE(error->reason.find(c.reason), std::string::npos) << error->reason;
    }
}

} // namespace
