#pragma once

#include "engine/core/Scene.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace RunningTests {

// A content folder of one scene written from the test's own text, loaded through the real
// scene files (so field names and references are those of the content).
class SceneFixture {
    TestSupport::TempDir dir_; // first: the runtime reads from it

public:
    static constexpr const char* kProject = R"({
  "scenes": ["scenes/Test.json"],
  "tags": ["Player", "Finish"],
  "layers": {"8": "Ground", "9": "Character", "10": "Wall", "11": "Trigger"}
})";

    explicit SceneFixture(const std::string& sceneJson, glm::ivec2 screen = {1080, 1920},
                          const std::string& projectJson = kProject) {
        dir_.Write("project.json", projectJson);
        dir_.Write("scenes/Test.json", sceneJson);
        rt = std::make_unique<TestSupport::TestRuntime>(dir_.Path(), std::filesystem::path{},
                                                        screen);
        loaded = (*rt)->LoadSceneNow(0);
    }

    Engine::Runtime& Runtime() { return **rt; }
    Engine::SceneObject& Object(const std::string& path) {
        return TestSupport::FindObject(Runtime(), path);
    }
    template <class T> T& Get(const std::string& path) {
        return TestSupport::FindComponent<T>(Runtime(), path);
    }
    const Engine::MemorySink& Log() const { return *rt->log; }
    int LogCount(const std::string& message) const {
        int n = 0;
        for (const auto& e : rt->log->entries) {
            n += e.message == message ? 1 : 0;
        }
        return n;
    }

    bool loaded = false;
    std::unique_ptr<TestSupport::TestRuntime> rt;
};

} // namespace RunningTests
