#pragma once

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/SimulatedInput.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace MorphingTests {

// An interface whose whole screen is the input surface, as a scene file's object entry.
inline const char* kInputSurface = R"(
  {"name": "Interface", "layer": "UI",
   "components": [{"type": "UI.Canvas"}, {"type": "UI.RectTransform"}],
   "children": [{"name": "Surface", "components": [
     {"type": "UI.RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0]},
     {"type": "UI.Image", "_color": [1, 1, 1, 0]},
     {"type": "Shared.GameInput", "_availableRect": "Interface/Surface"}]}]})";

// A project of the given scene (and a second one, empty unless `extra` has it) written to a
// temporary folder, with any extra files (materials).
struct ContentFiles {
    ContentFiles(const std::string& sceneText,
                 std::initializer_list<std::pair<std::string, std::string>> extra) {
        dir.Write("project.json",
                  R"({"scenes": ["scenes/Test.json", "scenes/Other.json"], "tags": ["Player"],
                      "layers": {"5": "UI"}})");
        dir.Write("scenes/Test.json", sceneText);
        dir.Write("scenes/Other.json", R"({"objects": []})");
        for (const auto& [path, text] : extra) {
            dir.Write(path, text);
        }
    }
    TestSupport::TempDir dir;
};

// A fresh runtime with a touch screen driven by the test, that has loaded the scene.
struct ContentScene : ContentFiles {
    explicit ContentScene(const std::string& sceneText,
                          std::initializer_list<std::pair<std::string, std::string>> extra = {},
                          glm::ivec2 screen = {1080, 1920})
        : ContentFiles(sceneText, extra), rt(dir.Path(), {}, screen) {
        touch = &TestSupport::UseFinger(*rt);
        loaded = rt->LoadSceneNow(0);
        EXPECT_TRUE(loaded) << (rt->LastContentError() ? rt->LastContentError()->Describe() : "");
    }
    Engine::SceneObject& Object(const std::string& path) {
        return TestSupport::FindObject(*rt, path);
    }
    template <class T> T& Get(const std::string& path) {
        return TestSupport::FindComponent<T>(*rt, path);
    }
    TestSupport::TestRuntime rt;
    Engine::SimulatedInput* touch = nullptr;
    bool loaded = false;
};

} // namespace MorphingTests
