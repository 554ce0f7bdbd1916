#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Engine {

// Eight bytes a step over the bytes of files, so that telling a file unchanged costs far less
// than loading what it holds. Not for adversaries (whoever can write the content can write
// anything), only for telling changed files from unchanged ones.
class BytesDigest {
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
    std::uint64_t Value() const {
        std::uint64_t h = state_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }

    static std::uint64_t Of(std::string_view bytes) {
        BytesDigest digest;
        digest.Add(bytes);
        return digest.Value();
    }

private:
    static constexpr std::uint64_t kPrime1 = 0x9e3779b185ebca87ULL;
    static constexpr std::uint64_t kPrime2 = 0xc2b2ae3d27d4eb4fULL;

    static std::uint64_t Step(std::uint64_t state, std::uint64_t word) {
        return std::rotl(state + word * kPrime2, 31) * kPrime1;
    }
    std::uint64_t state_ = kPrime1;
};

} // namespace Engine
