#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Why `file` could not be written, or nothing when it can: a folder in its place, a folder
// that is missing or not writable. Tried by making (and removing) the temporary file a
// write would use, so a long run learns at its start that its result would be lost.
std::optional<std::string> CheckWritable(const std::filesystem::path& file);

// Writes `bytes` so that `file` is there whole or not at all: a temporary
// "<name>.tmp.<pid>" beside it, made exclusively and synced, is renamed over it, and the
// folder is synced. Returns why it failed; the temporary file is then removed. A device or
// a pipe in its place (/dev/null, /dev/stdout) is written into, since it cannot be replaced.
// Temporary files of `file` left by killed runs (their process is gone) are removed.
std::optional<std::string> WriteWholeFile(const std::filesystem::path& file,
                                          std::string_view bytes);

// The same without syncing the temporary file or the folder, for a file whose loss in a
// crash or power cut costs only work done again: after one it may be missing, empty or cut
// short; while the system runs a reader still finds it whole or not at all.
std::optional<std::string> WriteWholeFileUnsynced(const std::filesystem::path& file,
                                                  std::string_view bytes);

} // namespace Engine
