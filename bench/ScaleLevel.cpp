/*
 * Builds the level as JSON scene text, spacing the coins and boxes by index over three lanes, and
 * puts that text with a project file into a temporary content folder from which runtimes are
 * started. The scene names its components by string, so the "Bench." names registered here must
 * match the "type" values in the text. The usual path is LevelFile, then a LevelContent holding
 * its result, then Start.
 */
#include "bench/ScaleLevel.h"

#include "engine/core/Time.h"
#include "engine/plugins/PathFollower.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Slider.h"

#include "bench/BareBulletLevel.h"
#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// ---- the level's own components (the game's are not what is measured here) ----

// A coin: its object goes when something enters it.
struct BenchCoin final : Engine::Component {
    void OnTriggerEnter(Engine::Collider&) override {
        Engine::Runtime::Current().Destroy(GetSceneObject());
    }
};

// Carries the runner along its path at the run speed and shows the progress on a slider.
struct BenchRun final : Engine::Component {
    // The follower is looked up once, on this same object, so the scene must put a PathFollower
    // beside Bench.Run.
    void OnCreate() override { follower_ = GetComponent<Engine::PathFollower>(); }
    void OnPhysicsStep() override {
        if (auto* f = follower_.Get()) {
            f->AdvanceBy(Bench::kRunSpeed * Engine::Time::FixedStep());
        }
    }
    void OnFrame() override {
        auto* f = follower_.Get();
        if (auto* s = _slider.Get(); s != nullptr && f != nullptr) {
            // The value is the fraction of the path covered: 155 of 620 units gives 0.25.
            s->SetValue(f->Distance() / f->Length());
        }
    }
    // Only the slider is set from the scene, under the key "_slider"; the follower is found in
    // OnCreate.
    static void Reflect(Engine::Fields<BenchRun>& f) { f.Field("_slider", &BenchRun::_slider); }
    Engine::Ref<Engine::Slider> _slider;
    Engine::Ref<Engine::PathFollower> follower_;
};

// Trivial per-frame work.
struct BenchTick final : Engine::Component {
    void OnFrame() override { ++ticks; }
    long ticks = 0;
};

constexpr float kLanes[3] = {-1.5f, 0.0f, 1.5f};

} // namespace

ENGINE_REGISTER_COMPONENT(BenchCoin, "Bench.Coin")
ENGINE_REGISTER_COMPONENT(BenchRun, "Bench.Run")
ENGINE_REGISTER_COMPONENT(BenchTick, "Bench.Tick")

namespace Bench {

glm::vec3 CoinAt(const Size& s, int i) {
    // Three coins share each z, one per lane. The minimum of 1 avoids dividing by zero below three
    // coins. With 1000 coins on 620 units perLane is 333, so coin 4 is in the middle lane at 5 +
    // 610 / 333, about 6.83, and the odd coin 999 lands at 615.
    const int perLane = std::max(1, s.coins / 3);
    return {kLanes[i % 3], 1.0f, 5.0f + static_cast<float>(i / 3) * (s.length - 10) / perLane};
}
glm::vec3 BoxAt(const Size& s, int i) {
    const int perLane = std::max(1, s.boxes / 3);
    return {kLanes[i % 3], 0.5f, 7.0f + static_cast<float>(i / 3) * (s.length - 14) / perLane};
}

std::string LevelFile(const Size& s) {
    std::ostringstream out;
    // The ground is centred at half the length and scaled 10 longer, to reach past both ends of
    // the path: 310 and 630 for a length of 620.
    out << R"({"objects": [
  {"name": "Runner", "transform": {"position": [0, 1, 0]}, "components": [
    {"type": "PathFollower", "_points": [[0, 1, 0], [0, 1, )"
        << s.length << R"(]], "_followSpeed": 10},
    {"type": "Bench.Run", "_slider": "Canvas/Progress"},
    {"type": "Rigidbody", "_isKinematic": true},
    {"type": "CapsuleCollider", "_radius": 0.4, "_height": 1.8}],
   "children": [{"name": "Main Camera", "tag": "MainCamera",
     "transform": {"position": [0, 6, -8], "rotation": [25, 0, 0]},
     "components": [{"type": "Camera"}]}]},
  {"name": "Ground", "transform": {"position": [0, -0.5, )"
        << s.length / 2 << R"(], "scale": [10, 1, )" << s.length + 10 << R"(]},
   "components": [{"type": "BoxCollider"}]},
  {"name": "Canvas", "components": [{"type": "UI.Canvas"}, {"type": "UI.RectTransform"}],
   "children": [{"name": "Progress", "components": [
       {"type": "UI.RectTransform", "_sizeDelta": [760, 36]},
       {"type": "UI.Slider", "_fillRect": "Canvas/Progress/Fill"}],
     "children": [{"name": "Fill", "components": [{"type": "UI.RectTransform"}]}]}]},
  {"name": "Coins", "children": [)";
    for (int i = 0; i < s.coins; ++i) {
        // The comma goes before each element but the first, since JSON allows no trailing one; a
        // count of zero leaves an empty array.
        out << (i ? ",\n" : "\n") << R"(    {"name": "Coin", "transform": {"position": )"
            << Vec(CoinAt(s, i))
            << R"(}, "components": [{"type": "SphereCollider", "_isTrigger": true, "_radius": )"
               R"(0.5}, {"type": "Bench.Coin"}]})";
    }
    out << R"(]},
  {"name": "Boxes", "children": [)";
    for (int i = 0; i < s.boxes; ++i) {
        // The sensor is 2 deep and centred 1.5 before the box, so it covers 2.5 to 0.5 units ahead
        // of the box's centre and a runner moving along +z meets it first.
        out << (i ? ",\n" : "\n") << R"(    {"name": "Box", "transform": {"position": )"
            << Vec(BoxAt(s, i)) << R"(}, "components": [{"type": "BoxCollider"}],)"
            << R"( "children": [{"name": "Sensor", "transform": {"position": [0, 0, -1.5]},)"
            << R"( "components": [{"type": "BoxCollider", "_isTrigger": true,)"
            << R"( "_size": [1, 1, 2]}]}]})";
    }
    out << R"(]},
  {"name": "Workers", "children": [)";
    for (int i = 0; i < s.ticks; ++i) {
        out << (i ? ",\n" : "\n") << R"(    {"name": "W", "components": [{"type": "Bench.Tick"}]})";
    }
    out << "]}\n]}\n";
    return out.str();
}

LevelContent::LevelContent(const std::string& scene) {
    std::random_device rd;
    // The random number keeps concurrent runs apart, which matters because the destructor deletes
    // the whole folder.
    dir_ = std::filesystem::temp_directory_path() / ("runner-bench-" + std::to_string(rd()));
    // This must precede the writes, as ofstream creates no folders and would fail silently.
    std::filesystem::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "project.json") << R"({"scenes": ["scenes/Level.json"]})";
    std::ofstream(dir_ / "scenes" / "Level.json") << scene;
    text_ = scene;
}

LevelContent::~LevelContent() {
    // With an error code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::unique_ptr<Engine::Runtime> LevelContent::Start() const {
    Engine::RuntimeConfig config;
    // The runtime gets only the path, so this object should outlive any runtime still reading from
    // the folder.
    config.contentDir = dir_;
    return std::make_unique<Engine::Runtime>(config);
}

} // namespace Bench
