/*
 * Gives tests a runtime on content of their choice, with its log captured and, by default, its
 * saved data in a directory that goes away with it. The helpers choose a bundled level, play it by
 * simulated touch and look up objects.
 */
#include "tests/support/TestRuntime.h"

#include "engine/input/Input.h"
#include "engine/store/SettingsStore.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace TestSupport {

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        // The space keeps every test that hands a path to a program honest about quoting.
        path_ = base / ("runner test " + std::to_string(rd()) + std::to_string(rd()));
        // False when the name is already taken; the loop then draws another.
        if (std::filesystem::create_directory(path_)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    // With an error code a failed removal is ignored; a throw from a destructor would end the
    // program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
    const auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
}

TestRuntime::TestRuntime(std::filesystem::path contentDir, std::filesystem::path dataDir,
                         glm::ivec2 screen) {
    // Added before the runtime exists, so that messages from its construction are captured too.
    Engine::Log::AddSink(log);
    if (dataDir.empty()) {
        ownData_ = std::make_unique<TempDir>();
        dataDir = ownData_->Path();
    }
    dataDir_ = dataDir;
    Engine::RuntimeConfig config;
    config.contentDir = std::move(contentDir);
    config.dataDir = dataDir_;
    config.screen = screen;
    runtime = std::make_unique<Engine::Runtime>(config);
}

TestRuntime::~TestRuntime() {
    // The runtime goes first, while the sink still listens and its own data directory still
    // exists.
    runtime.reset();
    Engine::Log::RemoveSink(log);
}

std::filesystem::path BundledContent() {
    return RUNNER_CONTENT_DIR;
}

int BundledLevelId(std::string_view sceneName) {
    const auto project =
        nlohmann::json::parse(std::ifstream(BundledContent() / "project.json"), nullptr, false);
    const std::string file = "scenes/" + std::string(sceneName) + ".json";
    const auto& scenes = project["scenes"];
    // An id is a scene's place in the build list. Entry 0, which the helpers load first, is passed
    // over, so 0 can stand for not found.
    for (size_t i = 1; i < scenes.size(); ++i) {
        if (scenes[i] == file) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << "the bundled build list has no " << file;
    return 0;
}

void SaveLevelId(const std::filesystem::path& dataDir, int levelId) {
    Engine::SettingsStore store(dataDir / "settings.json");
    store.SetInt("LevelId", levelId);
    if (!store.FlushIfDirty()) {
        ADD_FAILURE() << "could not write the settings in " << dataDir;
    }
}

Engine::SimulatedInput& UseFinger(Engine::Runtime& runtime) {
    auto device = std::make_unique<Engine::SimulatedInput>(Engine::SimulatedInput::Kind::Touch);
    // Taken before the move: ownership passes on but the object stays in place, so the reference
    // holds as long as the input system keeps the device.
    Engine::SimulatedInput& finger = *device;
    runtime.GetSystem<Engine::InputSystem>()->SetDevice(std::move(device));
    return finger;
}

Engine::SimulatedInput& StartAtBundledLevel(Engine::Runtime& runtime, std::string_view sceneName) {
    // Scene 0 goes on to the level by the stored id, so the id has to be set before the load.
    runtime.Store().SetInt("LevelId", BundledLevelId(sceneName));
    Engine::SimulatedInput& finger = UseFinger(runtime);
    EXPECT_TRUE(runtime.LoadSceneNow(0));
    runtime.RunFrames(2);
    return finger;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Engine::SceneObject& FindObject(Engine::Runtime& runtime, const std::string& path) {
    Engine::SceneObject* o = runtime.ActiveScene().Find(path);
    if (o == nullptr) {
        ADD_FAILURE() << "no object " << path;
        // A reference cannot be empty, so after recording the failure the call throws instead of
        // returning.
        throw std::runtime_error("no object " + path);
    }
    return *o;
}

} // namespace TestSupport
