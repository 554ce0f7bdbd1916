#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

// Tells which content files changed, for live reload: the folders given are watched with
// inotify for files written and closed, moved in, or removed (an editor saving through a
// rename counts). Nothing blocks: `Changed` reads what has arrived since the last call.
// Linux only; elsewhere it watches nothing and says so in `Problem`.
class ContentWatch {
public:
    // `folders` relative to `root`; changes are named relative to `root` as well.
    ContentWatch(const std::filesystem::path& root, const std::vector<std::string>& folders);
    ~ContentWatch();
    ContentWatch(const ContentWatch&) = delete;
    ContentWatch& operator=(const ContentWatch&) = delete;

    // The files that changed since the last call ("scenes/Level1.json"); the storage is
    // kept from call to call, so a frame with no change allocates nothing.
    const std::vector<std::string>& Changed();
    // Why nothing is watched, or nothing when it is.
    const std::optional<std::string>& Problem() const { return problem_; }

private:
    // The watch itself exists only where there is inotify to hold it.
#if defined(__linux__)
    int fd_ = -1;
    std::map<int, std::string> folders_; // watch descriptor to folder
    std::vector<char> buffer_;
#endif
    std::vector<std::string> changed_;
    std::optional<std::string> problem_;
};

} // namespace Engine
