#include "engine/store/SettingsFiles.h"

#include "engine/core/Log.h"
#include "engine/scene/RegularFile.h"
#include "engine/store/SettingsStore.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

namespace SettingsFiles {

std::string Reason(int err) {
    return err == 0 ? std::string("unknown reason") : std::string(std::strerror(err));
}

// Temporary files are "<name>.tmp.<pid>.<n>": never one a planted link or another program
// already uses (they are created exclusively), and all found by their prefix when left over.
std::string TempPrefix(const std::filesystem::path& file) {
    return file.filename().string() + ".tmp";
}

std::filesystem::path TempPath(const std::filesystem::path& file, unsigned long sequence) {
    return file.parent_path() /
           (TempPrefix(file) + "." + std::to_string(::getpid()) + "." + std::to_string(sequence));
}

std::filesystem::path LockPath(const std::filesystem::path& file) {
    return file.parent_path() / (file.filename().string() + ".lock");
}

} // namespace SettingsFiles

using namespace SettingsFiles;

bool FileOps::WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    // Exclusive and not through a link: whatever is already there is not ours to write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const auto fail = [&] {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str()); // ours: made by the open above
        errno = err;
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail();
        }
        done += static_cast<size_t>(n);
    }
    if (syncs && ::fsync(fd) != 0) {
        return fail();
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        errno = err;
        return false;
    }
    return true;
}

bool FileOps::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::chrono::steady_clock::time_point FileOps::Now() {
    return std::chrono::steady_clock::now();
}

bool FileOps::SyncDirectory(const std::filesystem::path& dir) {
    if (!syncs) {
        return true;
    }
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    const int err = errno;
    // Some file systems cannot sync a folder; there is nothing more to do on them.
    if (!ok && (err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP)) {
        ok = true;
    }
    ::close(fd);
    errno = ok ? 0 : err;
    return ok;
}

void SettingsStore::Lock() {
    lockFd_ = ::open(LockPath(file_).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
        // A folder we cannot even make a file in: the writes will fail and say so.
        return;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(lockFd_, 0) != 0 ||
            ::pwrite(lockFd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            // The lock holds without the note of who holds it.
        }
        return;
    }
    const int err = errno;
    char text[32] = {};
    const ssize_t n = ::pread(lockFd_, text, sizeof text - 1, 0);
    ::close(lockFd_);
    lockFd_ = -1;
    long holder = 0;
    if (n > 0) {
        std::from_chars(text, text + n, holder);
    }
    heldBy_ = holder;
    writeBlock_ = err == EWOULDBLOCK
                      ? fmt::format("the data folder is in use by another program ({}); only one "
                                    "program at a time keeps its settings there",
                                    holder > 0 ? "process " + std::to_string(holder)
                                               : std::string("process unknown"))
                      : "the data folder's lock could not be taken (" + Reason(err) + ")";
    Log::Error("Settings in " + file_.parent_path().string() +
               " are read but will not be saved: " + writeBlock_);
}

} // namespace Engine
