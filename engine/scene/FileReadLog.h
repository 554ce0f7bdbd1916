#pragma once

// Which files a piece of work read and what each held, so that whether its outcome could
// differ now can be told by reading those files again instead of doing the work again (the
// check at start loads each scene with a log open). Every content file is read through
// ReadRegularFile, which notes each read in the open log, and the caches that hand out what
// an earlier read made note that they did: there is no list of a scene's files to keep in
// step with its loaders.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Engine {

struct FileRead;

struct NotedRead {
    enum class Kind : std::uint8_t {
        Read,    // read whole: `digest` is of its bytes
        Missing, // not there
        // Anything a later look cannot tell is the same: a read that failed, a name that
        // could not be resolved, a file read twice with different bytes.
        Unknown,
    };
    std::string path; // lexically normal, as opened
    Kind kind = Kind::Unknown;
    std::uint64_t digest = 0;
    bool operator==(const NotedRead&) const = default;
};

// Open on one thread from its making to its end; the log open before it (if any) notes
// nothing meanwhile and is open again after. Costs nothing when no log is open.
class FileReadLog {
public:
    FileReadLog();
    ~FileReadLog();
    FileReadLog(const FileReadLog&) = delete;
    FileReadLog& operator=(const FileReadLog&) = delete;

    // What was read since the last call (or since the log opened), each path once, by path.
    std::vector<NotedRead> Take();

    // For ReadRegularFile: `path` was looked at with the outcome `read`.
    static void Noted(const std::filesystem::path& path, const FileRead& read);
    // For a cache: what it hands out was made from an earlier read of `path` (the caches are
    // emptied before a log opens, so that read was noted in this log).
    static void Reused(const std::filesystem::path& path);
    // For the path check: the file named `path` was not looked at, as the name could not be
    // resolved.
    static void Unresolved(const std::filesystem::path& path);

private:
    void Add(NotedRead read);

    std::map<std::string, NotedRead> first_; // every path's first read since the log opened
    std::map<std::string, NotedRead> since_; // since the last Take
    FileReadLog* outer_ = nullptr;
};

} // namespace Engine
