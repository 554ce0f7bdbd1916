// Every bundled input script does what the README says it does.
#include "tests/support/Program.h"
#include "tests/support/TestRuntime.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// What one run of a script left behind.
struct Played {
    std::string log;
    json saved;        // the scene at the end
    json settings;     // the data folder's settings.json
    std::string scene; // the saved scene's text
};

// Plays `script` headless from the bootstrap scene, with a saved game at `sceneName`'s
// level, in the data folder `data` (kept between calls, as a player's is).
Played Play(const std::filesystem::path& data, const std::string& script,
            const std::string& sceneName, const std::filesystem::path& out) {
    if (!std::filesystem::exists(data / "settings.json")) {
        TestSupport::SaveLevelId(data, TestSupport::BundledLevelId(sceneName));
    }
    const auto log = out / "log.txt";
    const auto scene = out / "scene.json";
    const TestSupport::ProgramResult run = TestSupport::RunRunner(
        {"play", "--headless", "--input",
         (TestSupport::BundledContent() / "input" / script).string(), "--data-dir", data.string(),
         "--log-file", log.string(), "--save-scene", scene.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    Played p;
    p.log = TestSupport::ReadFile(log);
    p.scene = TestSupport::ReadFile(scene);
    p.saved = json::parse(p.scene, nullptr, false);
    p.settings = json::parse(TestSupport::ReadFile(data / "settings.json"), nullptr, false);
    return p;
}

// The log's messages, one a line, without the level and the object.
std::vector<std::string> Messages(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        std::string message = tab == std::string::npos ? line : line.substr(tab + 1);
        out.push_back(message.substr(0, message.find('\t')));
    }
    return out;
}

// The saved object at "A/B/C", or null.
const json* ObjectAt(const json& saved, const std::string& path) {
    const json* objects = &saved["objects"];
    const json* found = nullptr;
    std::istringstream names(path);
    for (std::string name; std::getline(names, name, '/');) {
        found = nullptr;
        for (const json& o : *objects) {
            if (o.value("name", "") == name) {
                found = &o;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        objects = &(*found)["children"];
    }
    return found;
}

int Gold(const Played& p) {
    return p.settings["ints"].value("Gold", 0);
}

int Count(const std::vector<std::string>& messages, const std::string& prefix) {
    int n = 0;
    for (const std::string& m : messages) {
        n += m.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

constexpr const char* kBody = "Character/Shifter/Jumper/Rotor/Body";

struct Outcome {
    const char* script;
    const char* scene; // whose level is stored first
    // What the README says, as log lines in the order they come, and lines that never come.
    std::vector<std::string> inOrder;
    std::vector<std::string> never;
    // Anything else the README promises, checked on the run (and on a second run in the
    // same data folder when `twice`).
    std::function<void(const Played& first, const Played& second)> also = {};
    bool twice = false;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.script;
}

const Outcome kOutcomes[] = {
    // "starts whatever level is stored"
    {"start-level.json", "Level2", {"Level start 4", "Level start"}, {}},
    // "runs level 1 to the finish and on to level 2"
    {"finish-and-next.json",
     "Level1",
     {"Level start 3", "Level start", "Finish reached", "Level completed", "Next level 4",
      "Level start 4"},
     {"Level failed"}},
    // "drags into a dead zone and restarts"
    {"dead-zone-restart.json",
     "Level1",
     {"Level start", "Dead zone reached, DeadZoneRight", "Restart level", "Level start 3"},
     {"Level completed"}},
    // "stretches the character upward through the pose points"; it runs on through level 1,
    // round its block
    {"stretch-up.json",
     "Level1",
     {"Level start", "Finish reached", "Level completed"},
     {"Level failed", "Dead zone reached"},
     [](const Played& p, const Played&) {
         const json* body = ObjectAt(p.saved, kBody);
         ASSERT_NE(body, nullptr);
         const json& scale = (*body)["transform"]["scale"];
         EXPECT_GT(scale[1].get<float>(), 5 * scale[0].get<float>()) << "not stretched up";
         const json* guide = ObjectAt(p.saved, "PosePoints/P4/PoseGuide");
         ASSERT_NE(guide, nullptr) << "the guide did not reach the last point";
         EXPECT_FALSE((*guide)["active"].get<bool>()) << "the guide waits at the last point";
     }},
    // "does the same while a second finger lands, moves and taps, which changes nothing"
    {"stretch-up-second-finger.json",
     "Level1",
     {"Level start", "Finish reached", "Level completed"},
     {"Level failed", "Dead zone reached"},
     [](const Played& p, const Played&) {
         TestSupport::TempDir alone;
         const Played stretch =
             Play(alone.Path() / "data", "stretch-up.json", "Level1", alone.Path());
         EXPECT_EQ(p.scene, stretch.scene) << "the second finger changed the end state";
         EXPECT_EQ(p.log, stretch.log) << "the second finger changed what happened";
     }},
    // "runs level 1 through its coins (the balance rises by one a coin and carries over to
    // the next run)"
    {"collect-coins.json",
     "Level1",
     {"Level start", "Finish reached"},
     {"Level failed"},
     [](const Played& first, const Played& second) {
         const int coins = Count(Messages(first.log), "Haptics: light impact");
         EXPECT_GT(coins, 10);
         EXPECT_EQ(Gold(first), coins);
         EXPECT_EQ(Gold(second), 2 * coins);
     },
     true},
    // "presses a wide character against both walls of level 2 and runs on to the finish"
    {"level2-walls.json",
     "Level2",
     {"Level start 4", "Level start", "Finish reached", "Level completed"},
     {"Dead zone reached", "Level failed"}},
    // "holds still from the start, so the character runs into the block in the middle of
    // level 1: the level fails and the limp figure is thrown over it"
    {"obstacle-fail.json",
     "Level1",
     {"Level start", "Level failed"},
     {"Dead zone reached", "Finish reached"},
     [](const Played& p, const Played&) {
         const json* torso = ObjectAt(p.saved, "Character/Shifter/Jumper/Rotor/Figure/Torso");
         ASSERT_NE(torso, nullptr);
         bool limp = false;
         for (const json& c : (*torso)["components"]) {
             limp = limp || (c.value("type", "") == "Rigidbody" && !c.value("_isKinematic", true));
         }
         EXPECT_TRUE(limp) << "the figure was not let go";
     }},
    // "steers into the garbage pack on the left, which bursts"
    {"burst-pack.json",
     "Level1",
     {"Level start"},
     {"Level failed", "Dead zone reached"},
     [](const Played& p, const Played&) {
         const json* band = ObjectAt(p.saved, "GarbagePack/Band");
         ASSERT_NE(band, nullptr);
         EXPECT_FALSE((*band)["active"].get<bool>()) << "the pack is still strapped";
     }},
    // "drags right, then left, and back to the middle, reshaping and shifting the character
    // with the finger, and lets go: back in the middle, it runs into level 1's block"
    {"drag.json", "Level1", {"Level start", "Level failed"}, {"Dead zone reached"}},
};

class BundledScript : public ::testing::TestWithParam<Outcome> {};

TEST_P(BundledScript, DoesWhatTheReadmeSays) {
    const Outcome& o = GetParam();
    TestSupport::TempDir dir;
    const Played first = Play(dir.Path() / "data", o.script, o.scene, dir.Path());
    const std::vector<std::string> messages = Messages(first.log);
    size_t from = 0;
    for (const std::string& expected : o.inOrder) {
        size_t i = from;
        while (i < messages.size() && messages[i] != expected) {
            ++i;
        }
        ASSERT_LT(i, messages.size()) << "missing, or out of order: " << expected << "\n"
                                      << first.log;
        from = i + 1;
    }
    for (const std::string& absent : o.never) {
        EXPECT_EQ(Count(messages, absent), 0) << absent << "\n" << first.log;
    }
    if (o.also) {
        Played second;
        if (o.twice) {
            TestSupport::TempDir again;
            second = Play(dir.Path() / "data", o.script, o.scene, again.Path());
        }
        o.also(first, second);
    }
}

INSTANTIATE_TEST_SUITE_P(Bundled, BundledScript, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<Outcome>& row) {
                             std::string name = row.param.script;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

// A script added to the content folder gets its row above (and its line in the README).
TEST(BundledScripts, EveryScriptHasItsOutcome) {
    std::set<std::string> known;
    for (const Outcome& o : kOutcomes) {
        known.insert(o.script);
    }
    const std::string readme =
        TestSupport::ReadFile(TestSupport::BundledContent() / ".." / "README.md");
    for (const auto& entry :
         std::filesystem::directory_iterator(TestSupport::BundledContent() / "input")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(known.count(name), 1u) << name << " has no outcome in this test";
        EXPECT_NE(readme.find("`" + name + "`"), std::string::npos)
            << name << " is not described in the README";
    }
}

} // namespace
