// The scene loader, from text, in a small project of its own: a file it refuses gives one
// error with a reason; a file it accepts saves, and the saved file loads back to the same
// scene (it saves to the same text again). The loader's JSON reader takes the same texts as
// the common one, as the same values, and refuses the others with the same error.
#include "engine/runtime/Runtime.h"
#include "engine/scene/JsonDocument.h"
#include "engine/scene/SceneFiles.h"
#include "fuzz/FuzzSupport.h"

#include <memory>
#include <string>

namespace {

Engine::Runtime& Project() {
    static std::unique_ptr<Engine::Runtime> runtime = [] {
        const auto dir = Fuzz::Scratch("scene");
        Fuzz::WriteFile(dir / "content/project.json",
                        R"({"scenes": ["scenes/Main.json"], "tags": ["Player", "Finish"],
                            "layers": {"8": "Ground", "9": "Character"}})");
        Fuzz::WriteFile(dir / "content/scenes/Main.json", R"({"objects": []})");
        Fuzz::WriteFile(dir / "content/prefabs/Part.json",
                        R"({"name": "Part", "components": [{"type": "BoxCollider"}],
                            "children": [{"name": "Inner"}]})");
        Fuzz::WriteFile(dir / "content/materials/Paint.json", R"({"color": [1, 0, 0, 1]})");
        Engine::RuntimeConfig config;
        config.contentDir = dir / "content";
        return std::make_unique<Engine::Runtime>(config);
    }();
    return *runtime;
}

// The value as text, or the error.
std::string ReadBy(bool document, std::string_view text) {
    try {
        if (document) {
            const Engine::JsonDocument doc(text, "Fuzz.json", Engine::JsonKinds::kScene);
            return "value " + doc.Root().ToJson().dump();
        }
        return "value " + Engine::ParseJson(text, "Fuzz.json", Engine::JsonKinds::kScene).dump();
    } catch (const Engine::ContentException& e) {
        return "error " + e.Error().Describe();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Runtime& runtime = Project();
    if (const std::string common = ReadBy(false, Fuzz::Text(data, size)),
        doc = ReadBy(true, Fuzz::Text(data, size));
        common != doc) {
        Fuzz::Broken("the JSON readers disagree", common + "\n" + doc);
    }
    std::unique_ptr<Engine::Scene> scene;
    try {
        scene = Engine::SceneFiles::LoadText(runtime.GetProject(), Fuzz::Text(data, size),
                                             "scenes/Fuzz.json", "Fuzz", 0);
    } catch (const Engine::ContentException& e) {
        // The file is the scene, or a prefab or material it names.
        if (e.Error().reason.empty() || e.Error().file.empty()) {
            Fuzz::Broken("a refusal without a reason or a file", e.Error().Describe());
        }
        return 0;
    }
    std::string saved;
    try {
        saved = Engine::SceneFiles::Save(*scene, runtime.GetProject()).dump();
    } catch (const Engine::ContentException& e) {
        Fuzz::Broken("an accepted scene does not save", e.Error().Describe());
    }
    try {
        auto again = Engine::SceneFiles::LoadText(runtime.GetProject(), saved, "scenes/Saved.json",
                                                  "Fuzz", 0);
        const std::string savedAgain =
            Engine::SceneFiles::Save(*again, runtime.GetProject()).dump();
        if (savedAgain != saved) {
            Fuzz::Broken("the saved scene loads back to another scene", saved + "\n" + savedAgain);
        }
    } catch (const Engine::ContentException& e) {
        Fuzz::Broken("the saved scene does not load", e.Error().Describe() + "\n" + saved);
    }
    return 0;
}
