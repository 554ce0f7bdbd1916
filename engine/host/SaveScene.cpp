/*
 * Saves the active scene through SceneFiles, which is handed WriteWholeFile to do the writing; a
 * problem it returns is logged and becomes false.
 */
#include "engine/host/SaveScene.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneFiles.h"
#include "engine/store/WholeFile.h"

namespace Engine {

bool SaveActiveScene(Runtime& runtime, const std::filesystem::path& file) {
    if (auto problem = SceneFiles::SaveFile(runtime.ActiveScene(), runtime.GetProject(), file,
                                            WriteWholeFile)) {
        Log::Error(*problem);
        return false;
    }
    return true;
}

} // namespace Engine
