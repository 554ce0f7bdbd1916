#pragma once

// A digest of a folder as it stands, to tell whether content is the content a program
// checked before without loading it again. Depends on the scene module's file reading only.

#include <filesystem>
#include <optional>
#include <string>

namespace Engine {

// Sixteen hex digits over every entry below `folder` (sorted by path): its path, its kind, a
// link's own target text (links are not followed: what they lead to inside the folder is
// an entry of its own, and nothing outside it may be read as content) and a regular file's
// bytes. Nothing when the folder cannot be read whole: an entry that cannot be read, more
// than 100,000 entries or 64 folders deep, a file above 64 MiB or 256 MiB in all. A FIFO or a
// device is digested by its kind, never opened.
std::optional<std::string> ContentDigest(const std::filesystem::path& folder);

} // namespace Engine
