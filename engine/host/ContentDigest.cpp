#include "engine/host/ContentDigest.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Engine {

namespace {

constexpr size_t kMaxEntries = 100000;
constexpr size_t kMaxFileBytes = size_t{64} << 20;
constexpr size_t kMaxTotalBytes = size_t{256} << 20;

constexpr std::uint64_t kPrime1 = 0x9e3779b185ebca87ULL;
constexpr std::uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fULL;

std::uint64_t Avalanche(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Eight bytes a step: the digest reads the whole content folder at every start, so it
// must cost far less than loading a level. Not for adversaries (whoever can write the
// content can write anything), only for telling changed files from unchanged ones.
class Hasher {
public:
    void Add(std::string_view bytes) {
        state_ = Step(state_, bytes.size());
        size_t i = 0;
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + i, 8);
            state_ = Step(state_, word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
        state_ = Step(state_, tail);
    }
    std::uint64_t Value() const { return Avalanche(state_); }

private:
    static std::uint64_t Step(std::uint64_t state, std::uint64_t word) {
        return std::rotl(state + word * kPrime2, 31) * kPrime1;
    }
    std::uint64_t state_ = kPrime1;
};

// Walks one folder, opened as `folder`, in name order: every entry by its path below the
// content folder (`prefix`), its kind and its bytes (a link's own text, a file's
// contents). Opened relative to the folder's descriptor and never through a link, so a
// link cannot lead the walk out of the folder and no path is looked up twice.
class Walk {
public:
    bool Folder(int folder, const std::string& prefix, int depth) {
        DIR* dir = ::fdopendir(folder);
        if (dir == nullptr) {
            ::close(folder);
            return false;
        }
        std::vector<std::pair<std::string, unsigned char>> names;
        bool ok = depth < kMaxDepth;
        while (ok) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (e == nullptr) {
                // A listing cut short by an error is no listing of the folder.
                ok = errno == 0;
                break;
            }
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // A folder of more entries than the walk takes in all is refused as it is listed,
            // not held in memory whole first.
            if (entries_ + names.size() >= kMaxEntries) {
                ok = false;
                break;
            }
            names.emplace_back(name, e->d_type);
        }
        std::sort(names.begin(), names.end());
        for (auto& [name, type] : names) {
            if (!ok || ++entries_ > kMaxEntries) {
                ok = false;
                break;
            }
            ok = Entry(::dirfd(dir), name, type, prefix + name, depth);
        }
        ::closedir(dir);
        return ok;
    }
    std::uint64_t Value() const { return hasher_.Value(); }

private:
    static constexpr int kMaxDepth = 64;

    bool Entry(int folder, const std::string& name, unsigned char type, const std::string& path,
               int depth) {
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return false;
            }
            type = S_ISREG(st.st_mode)   ? DT_REG
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : DT_FIFO; // any kind that is never opened
        }
        hasher_.Add(path);
        hasher_.Add(std::string_view(reinterpret_cast<const char*>(&type), 1));
        if (type == DT_DIR) {
            const int inner =
                ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            return inner >= 0 && Folder(inner, path + "/", depth + 1);
        }
        if (type == DT_LNK) {
            char target[4096];
            const ssize_t n = ::readlinkat(folder, name.c_str(), target, sizeof target);
            if (n < 0 || static_cast<size_t>(n) == sizeof target) {
                return false;
            }
            hasher_.Add(std::string_view(target, static_cast<size_t>(n)));
            return true;
        }
        return type != DT_REG || File(folder, name);
    }

    bool File(int folder, const std::string& name) {
        // Non-blocking and not through a link: what is opened may have been swapped since
        // the folder was read.
        const int fd =
            ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat st {};
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  static_cast<unsigned long long>(st.st_size) <= kMaxFileBytes;
        if (ok) {
            // One byte more than the file holds, so one read usually ends it.
            buffer_.resize(static_cast<size_t>(st.st_size) + 1);
            size_t size = 0;
            for (;;) {
                if (size == buffer_.size()) {
                    buffer_.resize(std::min(buffer_.size() * 2, kMaxFileBytes + 1));
                }
                const ssize_t n = ::read(fd, buffer_.data() + size, buffer_.size() - size);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    ok = n == 0;
                    break;
                }
                size += static_cast<size_t>(n);
                if (size > kMaxFileBytes) {
                    ok = false;
                    break;
                }
            }
            total_ += size;
            ok = ok && total_ <= kMaxTotalBytes;
            hasher_.Add(std::string_view(buffer_.data(), size));
        }
        ::close(fd);
        return ok;
    }

    Hasher hasher_;
    std::string buffer_;
    size_t entries_ = 0;
    size_t total_ = 0;
};

} // namespace

std::optional<std::string> ContentDigest(const std::filesystem::path& folder) {
    // The content folder itself may be a link (a build tree's is); what is below it is not
    // followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    Walk walk;
    if (!walk.Folder(fd, "", 0)) {
        return std::nullopt;
    }
    return fmt::format("{:016x}", walk.Value());
}

} // namespace Engine
