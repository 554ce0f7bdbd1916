/*
 * Gives fuzz targets a scratch folder for the process and binary reads and writes of whole files.
 */
#include "fuzz/FuzzSupport.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Fuzz {

namespace {
struct Folder {
    std::filesystem::path path;
    ~Folder() {
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing out of a
        // destructor.
        std::filesystem::remove_all(path, ec);
    }
};
} // namespace

std::filesystem::path Scratch(const char* name) {
    static Folder folder;
    // One folder serves the whole process: the first call's name goes into its path, and later
    // calls get the same folder whatever name they pass.
    if (folder.path.empty()) {
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        // The process id keeps targets running side by side out of each other's files.
        folder.path =
            base / (std::string("runner-fuzz-") + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder.path);
    }
    return folder.path;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace Fuzz
