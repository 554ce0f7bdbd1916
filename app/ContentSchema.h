#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace Engine {
class Project;
}

namespace Runner {

// The JSON Schema (draft 7) of the content files a designer edits: scene files, prefabs and
// project.json, told apart by what they hold ("scenes" a project, "objects" a scene, else a
// prefab's one object entry). Every registered component type has its fields with their
// schemas, defaults and limits; tags and layers are `project`'s. It describes what the
// loader reads and never refuses a file the loader takes, but the loader checks more
// (references that resolve, files that exist, whole-component checks).
nlohmann::json ContentSchema(const Engine::Project& project);

// `runner components --schema`: writes the schema to standard output, with the tags and
// layers of the project in `content`. Returns the exit code.
int PrintContentSchema(const std::filesystem::path& content);

} // namespace Runner
