#pragma once

// Counts every heap allocation of a benchmark program, so that benchmarks can show what
// their steady path allocates: the program's own (operator new, which also serves the
// engine's pools, Bullet's included) and every block Bullet asks of its allocator, whether
// or not the heap is asked in turn. The replacement operators below are the program's own:
// include this header in exactly one file of each benchmark program.
#include "engine/physics/BulletMemory.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace Bench {
inline std::size_t allocations = 0;

namespace detail {
// Before main, so that Bullet's first blocks are counted too.
inline const bool bulletCounted = [] {
    Engine::BulletMemory::Watch([](std::size_t) { ++allocations; });
    return true;
}();
} // namespace detail
} // namespace Bench

// The replacement pair is malloc/free on purpose; GCC cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++Bench::allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The library's temporary buffers come from the no-throw form; it must pair with the delete
// below as well (a sanitizer's own no-throw form would not).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++Bench::allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
