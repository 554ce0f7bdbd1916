#include "engine/host/SaveScene.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneFiles.h"

#include <fstream>

namespace Engine {

bool SaveActiveScene(Runtime& runtime, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << SceneFiles::Save(runtime.ActiveScene(), runtime.GetProject()).dump(2) << "\n";
    out.close();
    if (!out) {
        Log::Error("Cannot write the scene to " + file.string());
        return false;
    }
    return true;
}

} // namespace Engine
