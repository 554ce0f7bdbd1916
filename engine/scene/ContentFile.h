#pragma once

#include "engine/scene/TypeRegistry.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

class Project;

// The largest file the program reads of each kind that is not JSON (those are in
// JsonKinds): far above what the project's own files need, low enough that no file can
// fill memory.
namespace ContentLimits {
inline constexpr size_t kMesh = size_t{32} << 20;       // a .gltf or .glb file
inline constexpr size_t kMeshBuffer = size_t{64} << 20; // a buffer a .gltf names
inline constexpr size_t kSprite = size_t{16} << 20;     // a PNG
} // namespace ContentLimits

// For a field that names another file of the content folder (a sprite, a clip): where it
// is. Throws FieldError when the field is read without a project or the path leads out
// of the content folder; `what` names the kind of file for the message.
std::filesystem::path ResolveContentFile(const ReadContext& ctx, const std::string& relative,
                                         std::string_view what);
std::filesystem::path ResolveContentFile(const Project& project, const std::string& relative);

// The bytes of `full` (the resolved `relative`), read as ReadRegularFile reads: never a
// FIFO or a device, at most `maxBytes`. Throws FieldError "cannot read the <what>
// '<relative>': <reason>".
std::string ReadContentBytes(const std::filesystem::path& full, const std::string& relative,
                             std::string_view what, size_t maxBytes);

// Both: the bytes of the content file `relative`.
std::string ReadContentFile(const Project& project, const std::string& relative,
                            std::string_view what, size_t maxBytes);

} // namespace Engine
