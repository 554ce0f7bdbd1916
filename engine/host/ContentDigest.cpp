#include "engine/host/ContentDigest.h"

#include "engine/scene/RegularFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <string_view>
#include <system_error>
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

} // namespace

std::optional<std::string> ContentDigest(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::canonical(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, fs::file_status>> entries;
    fs::recursive_directory_iterator it(base, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (entries.size() == kMaxEntries) {
            return std::nullopt;
        }
        const fs::file_status status = it->symlink_status(ec);
        if (ec) {
            return std::nullopt;
        }
        entries.emplace_back(it->path().lexically_relative(base).string(), status);
    }
    if (ec) {
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    Hasher hasher;
    size_t total = 0;
    for (const auto& [relative, status] : entries) {
        hasher.Add(relative);
        hasher.Add(std::to_string(static_cast<int>(status.type())));
        if (status.type() == fs::file_type::symlink) {
            const fs::path target = fs::read_symlink(base / relative, ec);
            if (ec) {
                return std::nullopt;
            }
            hasher.Add(target.string());
        } else if (status.type() == fs::file_type::regular) {
            FileRead read = ReadRegularFile(base / relative, kMaxFileBytes);
            total += read.text.size();
            if (read.status != FileRead::Status::Ok || total > kMaxTotalBytes) {
                return std::nullopt;
            }
            hasher.Add(read.text);
        }
    }
    return fmt::format("{:016x}", hasher.Value());
}

} // namespace Engine
