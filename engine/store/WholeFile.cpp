#include "engine/store/WholeFile.h"

#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace Engine {

namespace {

std::filesystem::path Folder(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

std::filesystem::path TempFor(const std::filesystem::path& file) {
    return Folder(file) / (file.filename().string() + ".tmp." + std::to_string(::getpid()));
}

// "<name>.tmp.<pid>" files beside `file` whose process is gone: left by a run that was
// killed between making and renaming its file. One whose process still runs is that
// program's, and stays.
void RemoveLeftovers(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(Folder(file), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(),
                                              [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored); // a link itself, never its target
        }
    }
}

std::string Reason(int err) {
    return err == 0 ? std::string("unknown reason") : std::string(std::strerror(err));
}

// A device or a pipe (/dev/null, /dev/stdout, a FIFO): there is nothing to replace whole,
// and a rename would take its place (as root, /dev/null's), so it is written into.
bool IsSpecialFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

// What is wrong with the place itself: a folder where the file should be, or no folder
// to hold it.
std::optional<std::string> PlaceProblem(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.filename().empty() || std::filesystem::is_directory(file, ec)) {
        return "it is a folder, not a file";
    }
    if (!IsSpecialFile(file) && !std::filesystem::is_directory(Folder(file), ec)) {
        return "there is no folder " + Folder(file).string();
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> CheckWritable(const std::filesystem::path& file) {
    if (auto problem = PlaceProblem(file)) {
        return problem;
    }
    if (IsSpecialFile(file)) {
        return std::nullopt;
    }
    std::error_code ec;
    const std::filesystem::path folder = Folder(file);
    const std::filesystem::path temp = TempFor(file);
    std::filesystem::remove(temp, ec); // left by a run of this process id that was killed
    errno = 0;
    FileOps ops;
    if (!ops.WriteFile(temp, {})) {
        return "cannot make a file in " + folder.string() + " (" + Reason(errno) + ")";
    }
    std::filesystem::remove(temp, ec);
    return std::nullopt;
}

namespace {

std::optional<std::string> WriteWhole(const std::filesystem::path& file, std::string_view bytes,
                                      bool synced) {
    // No trial file here: the write itself says what stops it.
    if (auto problem = PlaceProblem(file)) {
        return problem;
    }
    if (IsSpecialFile(file)) {
        errno = 0;
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        return out ? std::nullopt
                   : std::optional<std::string>("cannot write into it (" + Reason(errno) + ")");
    }
    const std::filesystem::path temp = TempFor(file);
    FileOps ops;
    ops.syncs = synced;
    std::error_code ignored;
    std::filesystem::remove(temp, ignored); // left by a run of this process id that was killed
    RemoveLeftovers(file);
    errno = 0;
    if (!ops.WriteFile(temp, bytes)) {
        const int err = errno;
        std::filesystem::remove(temp, ignored);
        return "cannot write " + temp.string() + " (" + Reason(err) + ")";
    }
    errno = 0;
    if (!ops.Rename(temp, file)) {
        const int err = errno;
        std::filesystem::remove(temp, ignored);
        return "cannot rename " + temp.string() + " over it (" + Reason(err) + ")";
    }
    errno = 0;
    if (!ops.SyncDirectory(Folder(file))) {
        return "it was written but its folder could not be synced (" + Reason(errno) + ")";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> WriteWholeFile(const std::filesystem::path& file,
                                          std::string_view bytes) {
    return WriteWhole(file, bytes, true);
}

std::optional<std::string> WriteWholeFileUnsynced(const std::filesystem::path& file,
                                                  std::string_view bytes) {
    return WriteWhole(file, bytes, false);
}

} // namespace Engine
