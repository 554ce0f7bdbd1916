#pragma once

#include "engine/core/Scene.h"
#include "engine/scene/Project.h"

#include <filesystem>
#include <functional>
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
// Writes a file's bytes; returns why it could not. The host's (a write whole or not at
// all), so the scene module needs no say in how files are kept safe.
using WriteFileCall =
    std::function<std::optional<std::string>(const std::filesystem::path&, std::string_view)>;
// Save, written to `file` through `write`; the problem when it could not be.
std::optional<std::string> SaveFile(const Scene& scene, const Project& project,
                                    const std::filesystem::path& file, const WriteFileCall& write);

// Copies `original` and everything below it into `scene` under `parent`. Returns the new
// objects, parents first; their creation calls have not run.
std::vector<SceneObject*> CopyTree(const SceneObject& original, Scene& scene, Transform* parent);

} // namespace Engine::SceneFiles
