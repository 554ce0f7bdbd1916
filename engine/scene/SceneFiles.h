#pragma once

#include "engine/core/Scene.h"
#include "engine/scene/Project.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::SceneFiles {

// Builds the scene of a file (relative to the content folder). The objects exist with all
// their fields and references, but no creation call has run: the runtime starts them
// when it installs the scene. Throws ContentException; nothing is left behind.
std::unique_ptr<Scene> Load(const Project& project, const std::filesystem::path& file,
                            std::string name, int buildIndex);
// The same from text; `fileLabel` names it in errors.
std::unique_ptr<Scene> LoadText(const Project& project, std::string_view text,
                                const std::string& fileLabel, std::string name, int buildIndex);

// The scene as it stands, in the scene file format: every object, its transform and every
// registered field, references as paths. A number that is no longer finite cannot be
// written: a ContentException names the object and the field.
Json Save(const Scene& scene, const Project& project);
// Save, written to `file`; the problem when it could not be.
std::optional<std::string> SaveFile(const Scene& scene, const Project& project,
                                    const std::filesystem::path& file);

// Copies `original` and everything below it into `scene` under `parent`. Returns the new
// objects, parents first; their creation calls have not run.
std::vector<SceneObject*> CopyTree(const SceneObject& original, Scene& scene, Transform* parent);

} // namespace Engine::SceneFiles
