#pragma once

#include "engine/scene/TypeRegistry.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// For a field that names another file of the content folder (a sprite, a clip): where it
// is. Throws FieldError when the field is read without a project or the path leads out
// of the content folder; `what` names the kind of file for the message.
std::filesystem::path ResolveContentFile(const ReadContext& ctx, const std::string& relative,
                                         std::string_view what);

} // namespace Engine
