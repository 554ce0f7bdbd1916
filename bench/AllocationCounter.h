#pragma once

// Counts every heap allocation of a benchmark program, so that benchmarks can show what
// their steady path allocates: the program's own (operator new) and Bullet's, which has an
// allocator of its own. The replacement operators below are the program's own: include this
// header in exactly one file of each benchmark program.
#include <LinearMath/btAlignedAllocator.h>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace Bench {
inline std::size_t allocations = 0;

namespace detail {
inline void* CountedBulletAlloc(std::size_t size) {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
inline void* CountedBulletAlignedAlloc(std::size_t size, int alignment) {
    ++allocations;
    const auto a = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a); // a whole number of alignments
}
inline void FreeBullet(void* p) {
    std::free(p);
}
// Set before main, so before Bullet has allocated anything: every block Bullet frees came
// from these.
inline const bool bulletCounted = [] {
    btAlignedAllocSetCustom(&CountedBulletAlloc, &FreeBullet);
    btAlignedAllocSetCustomAligned(&CountedBulletAlignedAlloc, &FreeBullet);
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
