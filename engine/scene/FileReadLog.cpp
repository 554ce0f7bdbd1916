/*
 * Keeps a chain of logs per thread, linked through outer_, in which the innermost one receives
 * what the static methods report. A report becomes a NotedRead under a normalized path and goes
 * through Add, which updates two maps: the first read since the log opened, and the state since
 * the last Take. With no log open, a report is dropped at once.
 */
#include "engine/scene/FileReadLog.h"

#include "engine/scene/BytesDigest.h"
#include "engine/scene/RegularFile.h"

#include <utility>

namespace Engine {

namespace {
thread_local FileReadLog* open = nullptr;

std::string Key(const std::filesystem::path& path) {
    return path.lexically_normal().string();
}
} // namespace

FileReadLog::FileReadLog() : outer_(open) {
    open = this;
}

// Logs on one thread must end in the reverse order of their making, as this puts back the one open
// before.
FileReadLog::~FileReadLog() {
    open = outer_;
}

std::vector<NotedRead> FileReadLog::Take() {
    std::vector<NotedRead> reads;
    reads.reserve(since_.size());
    for (auto& [path, read] : since_) {
        reads.push_back(std::move(read));
    }
    // first_ is kept, so Reused can still find a read noted before this Take.
    since_.clear();
    return reads;
}

void FileReadLog::Add(NotedRead read) {
    first_.try_emplace(read.path, read);
    auto [it, added] = since_.try_emplace(read.path, read);
    // Unknown sticks: a later Read differs from it too, so contents A, B, A between two Takes
    // still end as Unknown.
    if (!added && it->second != read) {
        it->second = NotedRead{read.path, NotedRead::Kind::Unknown, 0}; // changed between reads
    }
}

void FileReadLog::Noted(const std::filesystem::path& path, const FileRead& read) {
    if (open == nullptr) {
        return;
    }
    NotedRead noted{Key(path), NotedRead::Kind::Unknown, 0};
    if (read.status == FileRead::Status::Ok) {
        noted.kind = NotedRead::Kind::Read;
        noted.digest = BytesDigest::Of(read.text);
    } else if (read.status == FileRead::Status::Missing) {
        noted.kind = NotedRead::Kind::Missing;
    }
    open->Add(std::move(noted));
}

void FileReadLog::Reused(const std::filesystem::path& path) {
    if (open == nullptr) {
        return;
    }
    std::string key = Key(path);
    const auto it = open->first_.find(key);
    open->Add(it != open->first_.end() ? it->second
                                       : NotedRead{std::move(key), NotedRead::Kind::Unknown, 0});
}

void FileReadLog::Unresolved(const std::filesystem::path& path) {
    if (open != nullptr) {
        open->Add(NotedRead{Key(path), NotedRead::Kind::Unknown, 0});
    }
}

} // namespace Engine
