/*
 * Feeds JSON text to WindowScript::Parse and checks both outcomes. A valid script comes back as
 * typed steps in file order, and a faulty one throws a ContentException holding the file, field,
 * reason and line. The name passed beside the text is what the error reports as its file.
 */
#include "engine/host/WindowScript.h"
#include "engine/scene/ContentError.h"

#include <gtest/gtest.h>

namespace {

using Engine::WindowScript;

TEST(WindowScript, ReadsEveryKindOfStep) {
    const auto script = WindowScript::Parse(R"({"frameSeconds": 0.02, "events": [
        {"frame": 1, "do": "key", "key": "escape"},
        {"frame": 2, "do": "focus", "focused": false},
        {"frame": 3, "do": "resize", "size": [1200, 500]},
        {"frame": 3, "do": "mouse-move", "at": [10.5, 20]},
        {"frame": 4, "do": "screenshot", "file": "a.png"},
        {"frame": 5, "do": "minimise"}
    ]})",
                                            "w.json");
    // An assert rather than an expect, because the lines below index up to steps[5] and a shorter
    // list would be read past its end.
    ASSERT_EQ(script.steps.size(), 6u);
    EXPECT_EQ(script.frameSeconds, 0.02);
    EXPECT_EQ(script.steps[0].key, "escape");
    EXPECT_FALSE(script.steps[1].focused);
    // This step and the mouse move after it share frame 3: equal frames are accepted, and only a
    // step back, such as frame 2 then frame 1, is a fault.
    EXPECT_EQ(script.steps[2].size, glm::ivec2(1200, 500));
    EXPECT_EQ(script.steps[3].at, glm::vec2(10.5f, 20));
    EXPECT_EQ(script.steps[4].file, "a.png");
    EXPECT_EQ(script.steps[5].action, WindowScript::Action::Minimise);
}

// A fault names its place: line, column, field and reason.
TEST(WindowScript, FaultsNameTheirPlace) {
    struct Case {
        const char* text;
        const char* field;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"events": [{"frame": 1, "do": "jump"}]})", "/events/0/do", "unknown \"jump\""},
        {R"({"events": [{"frame": 1, "do": "key", "key": "f"}]})", "/events/0/key", "escape"},
        {R"({"events": [{"frame": 2, "do": "minimise"}, {"frame": 1, "do": "restore"}]})",
         "/events/1/frame", "frame order"},
        {R"({"events": [{"frame": 1, "do": "resize", "size": [0, 5]}]})", "/events/0/size",
         "1 to 16384"},
        {R"({"events": [{"frame": -1, "do": "minimise"}]})", "/events/0/frame", "0 or more"},
        {R"({"events": [{"frame": 1, "do": "minimise", "at": [1, 2]}]})", "/events/0/at",
         "unknown member"},
        {R"({"steps": []})", "", "\"events\" array"},
        {R"({"frameSeconds": 0, "events": []})", "/frameSeconds", "more than 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            WindowScript::Parse(c.text, "w.json");
            // Reached only when Parse returns without throwing. It records the failure and lets
            // the loop go on to the remaining cases.
            ADD_FAILURE() << "accepted";
        } catch (const Engine::ContentException& e) {
            EXPECT_EQ(e.Error().file, "w.json");
            EXPECT_EQ(e.Error().field, c.field);
            EXPECT_NE(e.Error().reason.find(c.reason), std::string::npos) << e.Error().reason;
            EXPECT_EQ(e.Error().line, 1);
        }
    }
}

} // namespace
