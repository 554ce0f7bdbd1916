#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace Engine {

// Reads a whole file that must be a regular file of at most `maxBytes`. The type is
// checked before the file is opened, and the open does not block, so a FIFO or a device
// named as a file is refused at once instead of stalling or filling memory.
struct FileRead {
    enum class Status { Ok, Missing, Failed };
    Status status = Status::Failed;
    std::string text;   // the bytes, when Ok
    std::string reason; // why not, when Missing or Failed ("is a FIFO, not a regular file")
};

FileRead ReadRegularFile(const std::filesystem::path& path, size_t maxBytes);

// Why a file of `mode` (from stat) is refused where a regular file is wanted: "it is a
// FIFO, not a regular file".
std::string NotRegular(unsigned mode);

} // namespace Engine
