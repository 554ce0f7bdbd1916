/*
 * Turns a path written in content into the bytes of the file, in two steps: resolve it against the
 * project, then read it with a size limit. Failures of either step leave here as FieldError, which
 * carries only a reason, so a field codec can let them pass up to the loader.
 */
#include "engine/scene/ContentFile.h"

#include "engine/scene/Project.h"
#include "engine/scene/RegularFile.h"

namespace Engine {

std::filesystem::path ResolveContentFile(const ReadContext& ctx, const std::string& relative,
                                         std::string_view what) {
    if (ctx.project == nullptr) {
        throw FieldError("a " + std::string(what) + " file needs a project to be read from");
    }
    return ResolveContentFile(*ctx.project, relative);
}

std::filesystem::path ResolveContentFile(const Project& project, const std::string& relative) {
    try {
        return project.Resolve(relative, relative, "");
    } catch (const ContentException& e) {
        // Keeps only the reason, because the loader adds the place of the field being read.
        throw FieldError(e.Error().reason);
    }
}

std::string ReadContentBytes(const std::filesystem::path& full, const std::string& relative,
                             std::string_view what, size_t maxBytes) {
    FileRead read = ReadRegularFile(full, maxBytes);
    if (read.status != FileRead::Status::Ok) {
        throw FieldError("cannot read the " + std::string(what) + " '" + relative +
                         "': " + read.reason);
    }
    // `text` is a member of a local, which a plain return would copy, so it is moved out
    // explicitly.
    return std::move(read.text);
}

std::string ReadContentFile(const Project& project, const std::string& relative,
                            std::string_view what, size_t maxBytes) {
    return ReadContentBytes(ResolveContentFile(project, relative), relative, what, maxBytes);
}

} // namespace Engine
