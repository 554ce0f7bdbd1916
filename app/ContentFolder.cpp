#include "app/ContentFolder.h"

#include <system_error>

namespace Runner {

std::filesystem::path BundledContentFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path bin = exe.parent_path();
        for (const auto& candidate :
             {(bin / RUNNER_CONTENT_FROM_BIN).lexically_normal(), bin / "content"}) {
            if (std::filesystem::exists(candidate / "project.json", ec)) {
                return candidate;
            }
        }
    }
    return RUNNER_CONTENT_DIR;
}

} // namespace Runner
