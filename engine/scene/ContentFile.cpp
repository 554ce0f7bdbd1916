#include "engine/scene/ContentFile.h"

#include "engine/scene/Project.h"

namespace Engine {

std::filesystem::path ResolveContentFile(const ReadContext& ctx, const std::string& relative,
                                         std::string_view what) {
    if (ctx.project == nullptr) {
        throw FieldError("a " + std::string(what) + " file needs a project to be read from");
    }
    try {
        return ctx.project->Resolve(relative, relative, "");
    } catch (const ContentException& e) {
        throw FieldError(e.Error().reason);
    }
}

} // namespace Engine
