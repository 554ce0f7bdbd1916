#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Engine {

// A Fisher-Yates shuffle driven by SplitMix64 from `seed`: the same order on every run and
// every platform (the standard library's shuffles and engines differ between them).
template <class T> void SeededShuffle(std::vector<T>& v, std::uint64_t seed) {
    std::uint64_t state = seed;
    for (std::size_t i = v.size(); i > 1; --i) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::swap(v[i - 1], v[static_cast<std::size_t>(z % i)]);
    }
}

} // namespace Engine
