#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Engine {

// What the program may read of one kind of file: its name in messages, its largest size
// and how deep its values may nest. Far above what any real file of the kind needs, low
// enough that no file can exhaust memory or the stack.
struct JsonKind {
    const char* what;
    size_t maxBytes;
    int maxDepth = 256;
};

namespace JsonKinds {
inline constexpr JsonKind kProject{"project file", size_t{1} << 20};
inline constexpr JsonKind kScene{"scene file", size_t{8} << 20};
inline constexpr JsonKind kPrefab{"prefab", size_t{2} << 20};
inline constexpr JsonKind kMaterial{"material", size_t{64} << 10};
inline constexpr JsonKind kClip{"animation clip", size_t{1} << 20};
// A recorded window run carries every frame's length: an hour of play at 60 frames a
// second with a finger always moving takes about 15 MiB.
inline constexpr JsonKind kInputScript{"input script", size_t{64} << 20};
inline constexpr JsonKind kSettings{"settings file", size_t{4} << 20};
} // namespace JsonKinds

// The one way every file the program reads becomes JSON. Refused, each with its line and
// column: text larger than the kind allows, values nested deeper than it allows, a key
// twice in one object, a number beyond the range of a double, and anything the parser
// refuses. Every problem is a ContentException naming `label`; nothing else escapes.
nlohmann::json ParseJson(std::string_view text, const std::string& label, const JsonKind& kind);

struct JsonFile {
    std::string text; // kept for the positions of later errors
    nlohmann::json json;
};

// Reads a regular file (never a FIFO or a device, see ReadRegularFile) and parses it.
// A file that is missing or cannot be read is a ContentException too.
JsonFile ReadJsonFile(const std::filesystem::path& path, const std::string& label,
                      const JsonKind& kind);

} // namespace Engine
