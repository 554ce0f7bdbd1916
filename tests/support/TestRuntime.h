#pragma once

#include "engine/core/Log.h"
#include "engine/input/SimulatedInput.h"
#include "engine/runtime/Runtime.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace TestSupport {

// A folder under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Writes a file below the folder (creating subfolders).
    void Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// A runtime as a fresh process would have it, with the log captured in memory.
// `contentDir` may be empty (scenes built in code); the data folder is a fresh temp dir
// unless given.
class TestRuntime {
public:
    explicit TestRuntime(std::filesystem::path contentDir = {}, std::filesystem::path dataDir = {},
                         glm::ivec2 screen = {1080, 1920});
    ~TestRuntime();
    TestRuntime(const TestRuntime&) = delete;
    TestRuntime& operator=(const TestRuntime&) = delete;

    Engine::Runtime& operator*() { return *runtime; }
    Engine::Runtime* operator->() { return runtime.get(); }
    const std::filesystem::path& DataDir() const { return dataDir_; }

    std::shared_ptr<Engine::MemorySink> log = std::make_shared<Engine::MemorySink>();
    std::unique_ptr<Engine::Runtime> runtime;

private:
    std::unique_ptr<TempDir> ownData_;
    std::filesystem::path dataDir_;
};

// The bundled content folder.
std::filesystem::path BundledContent();

// The level id that plays the bundled scene `sceneName` (for example "Level1"): its place in
// the build list, whose level scenes start at index 1. A test failure, and 0, when the list
// has no such scene.
int BundledLevelId(std::string_view sceneName);

// Leaves a saved game in the data folder `dataDir` that stands at `levelId`, as a player who
// got that far has it.
void SaveLevelId(const std::filesystem::path& dataDir, int levelId);

// Replaces the runtime's input device with a touch screen the test moves, and returns it.
Engine::SimulatedInput& UseFinger(Engine::Runtime& runtime);

// For a runtime of the bundled content: a saved game at the level of the scene `sceneName`,
// a finger (returned) and the bootstrap scene loaded, with the frames it takes to load that
// level. The caller checks that the level is the active scene.
Engine::SimulatedInput& StartAtBundledLevel(Engine::Runtime& runtime, std::string_view sceneName);

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The component of `object`; a test failure (and an exception, so the test stops there)
// when it has none.
template <class T> T& ComponentOf(const Engine::SceneObject& object) {
    T* c = object.GetComponent<T>();
    if (c == nullptr) {
        ADD_FAILURE() << "no such component on " << object.Name();
        throw std::runtime_error("no component on " + object.Name());
    }
    return *c;
}

// The object at `path` in the active scene; a test failure (and an exception, so the test
// stops there) when there is none.
Engine::SceneObject& FindObject(Engine::Runtime& runtime, const std::string& path);
template <class T> T& FindComponent(Engine::Runtime& runtime, const std::string& path) {
    T* c = FindObject(runtime, path).GetComponent<T>();
    if (c == nullptr) {
        ADD_FAILURE() << "no such component on " << path;
        throw std::runtime_error("no component on " + path);
    }
    return *c;
}

} // namespace TestSupport
