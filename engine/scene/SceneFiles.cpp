/*
 * Loads a scene from text or from a file. Both ways put the text in a ParsedFile, which BuildScene
 * takes over. Load first resolves the path through the project and reads it within the size limit
 * for scenes, turning a failure of either step into a ContentException.
 */
#include "engine/scene/SceneFiles.h"

#include "engine/scene/RegularFile.h"
#include "engine/scene/SceneReading.h"

namespace Engine::SceneFiles {

std::unique_ptr<Scene> LoadText(const Project& project, std::string_view text,
                                const std::string& fileLabel, std::string name, int buildIndex) {
    return BuildScene(project,
                      std::make_unique<ParsedFile>(fileLabel, std::string(text), JsonKinds::kScene),
                      std::move(name), buildIndex);
}

std::unique_ptr<Scene> Load(const Project& project, const std::filesystem::path& file,
                            std::string name, int buildIndex) {
    std::filesystem::path full;
    try {
        full = project.Resolve(file.string(), file.string(), "");
    } catch (const ContentException& e) {
        // Only the reason is kept. No scene text has been read yet, so the error names the file
        // without a line, column or pointer.
        throw ContentException(ContentError{file.string(), 0, 0, "", e.Error().reason});
    }
    FileRead read = ReadRegularFile(full, JsonKinds::kScene.maxBytes);
    if (read.status != FileRead::Status::Ok) {
        const std::string reason = "cannot read the scene file: " + read.reason;
        // A scene of the build list is named in project.json: the fault is that entry's.
        const auto& list = project.BuildList();
        // The index alone is not enough, because the caller passes the file separately: the list
        // entry must name this same file. The negative test comes first, so -1 never reaches the
        // cast. Index 2 blames "/scenes/2".
        if (buildIndex >= 0 && static_cast<size_t>(buildIndex) < list.size() &&
            list[static_cast<size_t>(buildIndex)].file == file) {
            throw ContentException(project.ErrorAt("/scenes/" + std::to_string(buildIndex),
                                                   "'" + file.string() + "': " + reason));
        }
        throw ContentException(ContentError{file.string(), 0, 0, "", reason});
    }
    return BuildScene(
        project,
        std::make_unique<ParsedFile>(file.string(), std::move(read.text), JsonKinds::kScene),
        std::move(name), buildIndex);
}

} // namespace Engine::SceneFiles
