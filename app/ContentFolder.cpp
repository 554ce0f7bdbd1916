/*
 * Finds the program's bundled content from the place of its own executable or script.
 * ContentCandidates turns that place into an ordered list of folders; BundledContentFolder takes
 * the first one with a project.json, and NoContentMessage names the same folders in an error line.
 */
#include "app/ContentFolder.h"

#include <system_error>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace Runner {

namespace {

std::filesystem::path ProgramFile(std::error_code& ec) {
#if defined(__EMSCRIPTEN__)
    // Under Node the program is its script; /proc/self/exe would name Node itself.
    ec.clear();
    // The typeof test keeps the script from raising an error where `process` does not exist, as in
    // a browser. argv[1] is the script, argv[0] being Node.
    const char* script =
        emscripten_run_script_string("typeof process === 'object' && process.argv.length > 1 ? "
                                     "require('path').resolve(process.argv[1]) : ''");
    if (script == nullptr || *script == '\0') {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    return script;
#else
    return std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
}

} // namespace

std::vector<std::filesystem::path> ContentCandidates() {
    std::error_code ec;
    const std::filesystem::path exe = ProgramFile(ec);
    if (ec) {
        return {};
    }
    const std::filesystem::path bin = exe.parent_path();
    // lexically_normal folds ".." parts as text, without looking at the disk.
    return {(bin / RUNNER_CONTENT_FROM_BIN).lexically_normal(), bin / "content"};
}

std::optional<std::filesystem::path> BundledContentFolder() {
    for (const auto& candidate : ContentCandidates()) {
        std::error_code ec;
        // With `ec`, a folder that is absent or cannot be read counts as no match instead of
        // throwing.
        if (std::filesystem::is_regular_file(candidate / "project.json", ec)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string NoContentMessage() {
    std::string message = "runner: no content found (no project.json in ";
    const auto candidates = ContentCandidates();
    if (candidates.empty()) {
        message += "the program's own folder, which cannot be found";
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        // Two folders read as 'a' or 'b', three as 'a', 'b' or 'c'.
        message += (i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ");
        // Appended piece by piece: GCC 12's release build sees an overlap that is not there
        // in the concatenated temporaries (-Wrestrict).
        message += '\'';
        message += candidates[i].string();
        message += '\'';
    }
    return message + "); give the content folder with --content DIR";
}

} // namespace Runner
