/*
 * Writes a scene's text into a temporary content folder, starts a runtime on it and loads the
 * scene, so a test can go straight to the objects. A load that fails is not thrown: tests check
 * the loaded flag before they look anything up.
 */
#pragma once

#include "engine/input/Input.h"
#include "engine/input/SimulatedInput.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestRuntime.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace TestSupport {

// A content folder whose only scene is the given text, loaded into a fresh runtime with a
// simulated touch screen or mouse (or no device) in place before the scene's creation.
class SceneText {
public:
    explicit SceneText(
        const std::string& scene, glm::ivec2 screen = {1080, 1920},
        std::optional<Engine::SimulatedInput::Kind> device = Engine::SimulatedInput::Kind::Touch,
        const std::map<std::string, std::string>& files = {}) {
        dir.Write("project.json", R"({"scenes": ["scenes/Test.json", "scenes/Other.json"],
                                      "tags": ["Player", "Finish"]})");
        dir.Write("scenes/Test.json", scene);
        dir.Write("scenes/Other.json", files.count("scenes/Other.json") != 0
                                           ? files.at("scenes/Other.json")
                                           : R"({"objects": []})");
        for (const auto& [name, text] : files) {
            dir.Write(name, text);
        }
        rt = std::make_unique<TestRuntime>(dir.Path(), std::filesystem::path{}, screen);
        if (device) {
            auto made = std::make_unique<Engine::SimulatedInput>(*device);
            // Taken before the move, because the input system owns the device from then on.
            input = made.get();
            Engine::InputSystem::Current()->SetDevice(std::move(made));
        }
        // Index 0 is the given text, the first scene in the project file.
        loaded = (*rt)->LoadSceneNow(0);
    }

    Engine::Runtime& operator*() { return **rt; }
    Engine::Runtime* operator->() { return rt->runtime.get(); }
    Engine::MemorySink& Log() { return *rt->log; }
    // Throws on a wrong path, so a test stops with the path named instead of using a null object.
    Engine::SceneObject& Find(std::string_view path) {
        Engine::SceneObject* o = (*rt)->ActiveScene().Find(path);
        if (o == nullptr) {
            throw std::runtime_error("no object at " + std::string(path));
        }
        return *o;
    }
    template <class T> T& Get(std::string_view path) {
        T* c = Find(path).GetComponent<T>();
        if (c == nullptr) {
            throw std::runtime_error("no such component at " + std::string(path));
        }
        return *c;
    }

    // Declared before the runtime and so destroyed after it: the folder is there as long as the
    // runtime is.
    TempDir dir;
    std::unique_ptr<TestRuntime> rt;
    // Null when the test asked for no device.
    Engine::SimulatedInput* input = nullptr;
    bool loaded = false;
};

} // namespace TestSupport
