#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace Engine {

// Memory for many small objects of a few sizes, kept side by side: each size (rounded up to
// 16 bytes) has its own slabs, and a slab hands out its slots in address order. Objects made
// one after another of one size are neighbours in memory, so a loop over them in the order
// they were made reads consecutive memory, where separate heap blocks would be interleaved
// with whatever else was allocated in between.
//
// The slot freed last is taken again first, then a freed slot of the slab with room before
// its untouched ones, so objects that come and go one at a time reuse memory that is still
// in the cache, as the heap's own caches of small blocks do. A slab that empties is given
// back, except one per size that is kept for the next object of that size (a component made
// and destroyed every frame allocates nothing). Slabs come from the ordinary operator new,
// so whoever counts the program's allocations sees them.
//
// Under the address sanitizer, slots that are not handed out are poisoned, so using an
// object after it was destroyed is still reported (until its slot is taken again).
//
// Not thread-safe, like the object table every engine object registers in: engine objects
// are made and destroyed on one thread.
class SlabPool {
public:
    static constexpr std::size_t kGrain = 16;
    // What every slot is aligned to: the grain, or less where the heap's blocks (the slabs)
    // are aligned to less (8 bytes on 32-bit WebAssembly).
    static constexpr std::size_t kAlignment =
        kGrain < __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? kGrain : __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    // Larger objects are rare and gain little from neighbours: they get a block of their own.
    static constexpr std::size_t kLargest = 1024;
    static constexpr std::size_t kSlabBytes = 16 * 1024;

    SlabPool() = default;
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;
    ~SlabPool();

    void* Allocate(std::size_t size);
    // `size` is the one the object was allocated with.
    void Free(void* p, std::size_t size) noexcept;

    // What the pool holds now, for tests and reports.
    struct Usage {
        std::size_t slabs = 0;
        std::size_t liveSlots = 0;
    };
    Usage Measure() const;

private:
    struct Slab {
        std::byte* base = nullptr;
        std::uint32_t live = 0;    // slots handed out and not freed
        std::uint32_t touched = 0; // slots from the front that have ever been handed out
        void* freed = nullptr;     // freed slots, each holding the next one's address
    };
    struct SizeClass {
        std::size_t slotBytes = 0;
        std::uint32_t slotsPerSlab = 0;
        std::vector<Slab> slabs;   // ascending base address
        std::size_t room = kNone;  // a slab with a free slot, if known
        std::size_t empty = kNone; // the one empty slab kept
        // Every slab below this one is full, the room or the kept empty one, so the search
        // for room starts here: a load that fills slab after slab looks at each once.
        std::size_t scanFrom = 0;
        // The slab the last free went to: a level's objects go in about the order they were
        // made, so the next free is most often in the same slab; the next object made goes
        // to the slot it freed.
        std::size_t lastFreed = kNone;
    };
    static constexpr std::size_t kNone = ~std::size_t{0};
    static constexpr std::size_t kClasses = kLargest / kGrain;

    static void* Take(SizeClass& sizeClass, Slab& slab);
    static std::size_t FindRoom(SizeClass& sizeClass);
    static std::size_t AddSlab(SizeClass& sizeClass);
    static std::size_t SlabOf(SizeClass& sizeClass, const std::byte* p);
    static void Release(SizeClass& sizeClass, std::size_t index);
    void CheckThread() const;

    SizeClass classes_[kClasses];
#ifndef NDEBUG
    mutable std::thread::id thread_;
#endif
};

// A container's allocator over a pool that `Pool` returns, for lists that come and go with
// the objects they belong to (a scene object's components): their blocks then come from
// slabs too instead of being small heap blocks of their own, which the C library would
// otherwise gather and merge with their neighbours when a whole level is freed.
template <class T, SlabPool& (*Pool)()> class SlabAllocator {
public:
    using value_type = T;
    template <class U> struct rebind { using other = SlabAllocator<U, Pool>; };

    SlabAllocator() = default;
    template <class U> SlabAllocator(const SlabAllocator<U, Pool>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(Pool().Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Pool().Free(p, n * sizeof(T)); }

    template <class U> bool operator==(const SlabAllocator<U, Pool>&) const noexcept {
        return true;
    }

    static_assert(alignof(T) <= SlabPool::kAlignment, "slots are no more aligned than this");
};

} // namespace Engine
