/*
 * Tells which files directly inside a set of folders were written, moved in or deleted since the
 * last call, through Linux's inotify. The constructor adds a watch for each folder and maps its
 * descriptor to the folder's name; Changed drains the waiting events and uses that map to build
 * paths. Elsewhere only a problem is set and the list stays empty.
 */
#include "engine/host/ContentWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace Engine {

#if defined(__linux__)

ContentWatch::ContentWatch(const std::filesystem::path& root,
                           const std::vector<std::string>& folders)
    : buffer_(64 * 1024) {
    // Non-blocking, because Changed reads until nothing is left and would otherwise hang there.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        problem_ = std::string("inotify: ") + std::strerror(errno);
        return;
    }
    for (const std::string& folder : folders) {
        const std::filesystem::path path = root / folder;
        const int wd = inotify_add_watch(fd_, path.c_str(),
                                         IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_CREATE);
        if (wd < 0) {
            // The other folders are still watched; problem_ keeps only the last failure.
            problem_ = "cannot watch " + path.string() + ": " + std::strerror(errno);
            continue;
        }
        folders_[wd] = folder;
    }
}

ContentWatch::~ContentWatch() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

const std::vector<std::string>& ContentWatch::Changed() {
    // The returned reference is to this same list, so a caller must use or copy it before calling
    // again.
    changed_.clear();
    if (fd_ < 0) {
        return changed_;
    }
    for (;;) {
        const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
        if (got <= 0) {
            // EAGAIN: nothing more has arrived.
            break;
        }
        for (ssize_t at = 0; at < got;) {
            // Copied out because the byte buffer promises no alignment for the struct. Events vary
            // in length, a header plus event.len bytes of name, so `at` moves on before any
            // continue.
            inotify_event event;
            std::memcpy(&event, buffer_.data() + at, sizeof event);
            const char* name = buffer_.data() + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            const auto folder = folders_.find(event.wd);
            if (folder == folders_.end() || event.len == 0 || (event.mask & IN_ISDIR) != 0) {
                continue;
            }
            // IN_CREATE alone is a file still being written: its IN_CLOSE_WRITE follows.
            if ((event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE)) == 0) {
                continue;
            }
            // The name is padded with null bytes, hence strnlen. The path starts with the folder
            // as the constructor was given it, without the root.
            std::string file = folder->second + "/" + std::string(name, strnlen(name, event.len));
            if (std::find(changed_.begin(), changed_.end(), file) == changed_.end()) {
                changed_.push_back(std::move(file));
            }
        }
    }
    return changed_;
}

#else

ContentWatch::ContentWatch(const std::filesystem::path&, const std::vector<std::string>&)
    : problem_("watching files needs Linux's inotify") {}
ContentWatch::~ContentWatch() = default;
const std::vector<std::string>& ContentWatch::Changed() {
    return changed_;
}

#endif

} // namespace Engine
