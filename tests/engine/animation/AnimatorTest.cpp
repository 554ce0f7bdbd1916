/*
 * Checks how an animator keeps named float and bool parameters: declaring them, reading and
 * writing them by name, and carrying them through a scene file. Each test builds its own runtime
 * and object, so the log entries it counts are its own. Parameters arrive either from the Add
 * calls or from JSON, and both ways are then read through the same getters.
 */
#include "engine/animation/Animator.h"
#include "engine/scene/SceneFiles.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using Engine::Animator;

TEST(Animator, DeclaredParametersAreSetAndReadByName) {
    TestSupport::TestRuntime rt;
    auto* a = rt->CreateObject("Character").AddComponent<Animator>();
    a->AddFloat("Vertical");
    a->AddFloat("Horizontal", 0.5f);
    a->AddBool("Pressed");
    a->AddBool("Started", true);

    EXPECT_FLOAT_EQ(a->GetFloat("Horizontal"), 0.5f);
    EXPECT_TRUE(a->GetBool("Started"));
    a->SetFloat("Vertical", -0.75f);
    a->SetBool("Pressed", true);
    a->SetBool("Started", false);
    EXPECT_FLOAT_EQ(a->GetFloat("Vertical"), -0.75f);
    // Read a second time to show that writing one float left the other alone.
    EXPECT_FLOAT_EQ(a->GetFloat("Horizontal"), 0.5f);
    EXPECT_TRUE(a->GetBool("Pressed"));
    EXPECT_FALSE(a->GetBool("Started"));
    // Declaring again keeps the value.
    a->AddFloat("Vertical", 3.0f);
    EXPECT_FLOAT_EQ(a->GetFloat("Vertical"), -0.75f);
    EXPECT_TRUE(rt.log->entries.empty());
}

TEST(Animator, UnknownNamesAndWrongKindsChangeNothingAndWarnOnce) {
    TestSupport::TestRuntime rt;
    auto* a = rt->CreateObject("Character").AddComponent<Animator>();
    a->AddFloat("Vertical", 0.25f);
    // Six bad writes in all, two in each round, must leave just two log entries: one for each name
    // and kind, not one for each call.
    for (int frame = 0; frame < 3; ++frame) {
        a->SetFloat("Vertcal", 1.0f);
        a->SetBool("Vertical", true); // a float, not a bool
    }
    // A bool write converted to a number would have left 1 here.
    EXPECT_FLOAT_EQ(a->GetFloat("Vertical"), 0.25f);
    // A failed write must not declare the parameter it names.
    EXPECT_FALSE(a->HasFloat("Vertcal"));
    EXPECT_FALSE(a->HasBool("Vertical"));
    // Asserted, because the lines below index both entries.
    ASSERT_EQ(rt.log->entries.size(), 2u);
    EXPECT_EQ(rt.log->entries[0].level, Engine::LogLevel::Warning);
    EXPECT_EQ(rt.log->entries[0].message, "Animator has no float parameter 'Vertcal'");
    EXPECT_EQ(rt.log->entries[0].context, "Character");
    EXPECT_EQ(rt.log->entries[1].message, "Animator has no bool parameter 'Vertical'");
}

TEST(Animator, ParametersComeFromTheSceneFileAndAreSavedWithTheirValues) {
    TestSupport::TestRuntime rt;
    const char* text = R"({"objects": [{"name": "Character", "components": [{"type": "Animator",
        "_floats": [{"name": "Vertical"}, {"name": "Horizontal", "value": 0.1}],
        "_bools": [{"name": "Pressed"}, {"name": "Started", "value": true}]}]}]})";
    auto scene = Engine::SceneFiles::LoadText(rt->GetProject(), text, "scenes/T.json", "T", 0);
    auto* a = scene->Find("Character")->GetComponent<Animator>();
    EXPECT_FLOAT_EQ(a->GetFloat("Horizontal"), 0.1f);
    EXPECT_TRUE(a->GetBool("Started"));
    a->SetFloat("Vertical", 0.6f);
    const Engine::Json saved = Engine::SceneFiles::Save(*scene, rt->GetProject());
    const Engine::Json& c = saved["objects"][0]["components"][0];
    EXPECT_EQ(c["_floats"][0]["name"], "Vertical");
    // Compared as a float, since 0.6f widened to double is not the double 0.6.
    EXPECT_FLOAT_EQ(c["_floats"][0]["value"].get<float>(), 0.6f);
    // Comparing the whole object also rules out extra keys in what is saved.
    EXPECT_EQ(c["_bools"][1], Engine::Json::parse(R"({"name": "Started", "value": true})"));
}

} // namespace
