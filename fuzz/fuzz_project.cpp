// project.json with the sections its modules read: refused with one error naming the file,
// or loaded.
#include "engine/physics/PhysicsSettings.h"
#include "engine/scene/Project.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dir = Fuzz::Scratch("project");
    Fuzz::WriteFile(dir / "project.json", Fuzz::Text(data, size));
    try {
        const Engine::Project project = Engine::Project::Load(dir);
        (void)Engine::PhysicsSettings::FromProject(project);
    } catch (const Engine::ContentException& e) {
        if (e.Error().reason.empty() || e.Error().file != "project.json") {
            Fuzz::Broken("a refusal without a reason or a file", e.Error().Describe());
        }
    }
    return 0;
}
