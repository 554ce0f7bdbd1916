/*
 * Hands out slots from 16 KiB slabs, with separate slabs for each 16-byte size step, and passes
 * requests above 1024 bytes to the heap. Allocate tries the slab of the last free, the room slab,
 * a scan and the kept empty slab, in that order, before it adds a new one; Take does the handing
 * out. Free finds the slab by address, links the slot into its list and keeps or releases a slab
 * that became empty. Slabs are referred to by index into a sorted list, so adding or erasing one
 * shifts the stored indices.
 */
#include "engine/core/SlabPool.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Asked in an #if of its own, since a compiler without __has_feature could not parse the call even
// behind a defined test.
#define ENGINE_POOL_POISONS 1
#endif
#endif
#ifdef ENGINE_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace Engine {

namespace {
void Poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef ENGINE_POOL_POISONS
    ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}
void Unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef ENGINE_POOL_POISONS
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}
} // namespace

// Slabs are freed whatever is still live in them. Blocks above kLargest are not recorded in the
// pool, so they are not freed here.
SlabPool::~SlabPool() {
    for (SizeClass& c : classes_) {
        for (Slab& slab : c.slabs) {
            Unpoison(slab.base, kSlabBytes);
            ::operator delete(slab.base);
        }
    }
}

void SlabPool::CheckThread() const {
#ifndef NDEBUG
    // The first thread to allocate or free a slot becomes the pool's thread.
    if (thread_ == std::thread::id{}) {
        thread_ = std::this_thread::get_id();
    }
    assert(thread_ == std::this_thread::get_id() && "engine objects live on one thread");
#endif
}

void* SlabPool::Allocate(std::size_t size) {
    if (size > kLargest) {
        return ::operator new(size);
    }
    CheckThread();
    // A size of 24 gives (24 - 1) / 16 = 1, the class of 32-byte slots, 512 to a slab. 16 still
    // gives 0, and 1024 gives 63, the last class. Size 0 counts as 1.
    SizeClass& c = classes_[(std::max<std::size_t>(size, 1) - 1) / kGrain];
    if (c.slotBytes == 0) {
        c.slotBytes = ((std::max<std::size_t>(size, 1) - 1) / kGrain + 1) * kGrain;
        c.slotsPerSlab = static_cast<std::uint32_t>(kSlabBytes / c.slotBytes);
    }
    // The slot freed last goes first: when objects come and go one at a time it is still in
    // the cache, where the slab with room may not have been touched for many frames.
    if (c.lastFreed < c.slabs.size() && c.slabs[c.lastFreed].freed != nullptr) {
        return Take(c, c.slabs[c.lastFreed]);
    }
    if (c.room == kNone || c.slabs[c.room].live == c.slotsPerSlab) {
        c.room = FindRoom(c);
    }
    if (c.room == kNone) {
        c.room = c.empty != kNone ? c.empty : AddSlab(c);
    }
    if (c.room == c.empty) {
        c.empty = kNone;
    }
    return Take(c, c.slabs[c.room]);
}

void* SlabPool::Take(SizeClass& c, Slab& slab) {
    void* p;
    if (slab.freed != nullptr) {
        p = slab.freed;
        Unpoison(p, c.slotBytes);
        slab.freed = *static_cast<void**>(p);
    } else {
        // With no freed slots, touched equals live, so a slab that is not full still has an
        // untouched slot here.
        p = slab.base + static_cast<std::size_t>(slab.touched++) * c.slotBytes;
        Unpoison(p, c.slotBytes);
    }
    ++slab.live;
    return p;
}

std::size_t SlabPool::FindRoom(SizeClass& c) {
    // The kept empty slab is the last resort: a partly used one keeps neighbours together.
    for (std::size_t i = c.scanFrom; i < c.slabs.size(); ++i) {
        if (i != c.empty && c.slabs[i].live < c.slotsPerSlab) {
            c.scanFrom = i;
            return i;
        }
    }
    c.scanFrom = c.slabs.size();
    return kNone;
}

std::size_t SlabPool::AddSlab(SizeClass& c) {
    Slab slab;
    slab.base = static_cast<std::byte*>(::operator new(kSlabBytes));
    Poison(slab.base, kSlabBytes);
    const auto at = std::upper_bound(
        c.slabs.begin(), c.slabs.end(), slab.base,
        [](const std::byte* p, const Slab& s) { return std::less<const std::byte*>{}(p, s.base); });
    const auto index = static_cast<std::size_t>(at - c.slabs.begin());
    c.slabs.insert(at, slab);
    // room is left out because Allocate overwrites it with the returned index.
    for (std::size_t* i : {&c.empty, &c.lastFreed}) {
        if (*i != kNone && *i >= index) {
            ++*i;
        }
    }
    if (index < c.scanFrom) {
        ++c.scanFrom; // the new slab becomes the room
    }
    return index;
}

void SlabPool::Release(SizeClass& c, std::size_t index) {
    Unpoison(c.slabs[index].base, kSlabBytes);
    ::operator delete(c.slabs[index].base);
    c.slabs.erase(c.slabs.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < c.scanFrom) {
        --c.scanFrom;
    }
    for (std::size_t* i : {&c.room, &c.empty, &c.lastFreed}) {
        if (*i == index) {
            *i = kNone;
        } else if (*i != kNone && *i > index) {
            --*i;
        }
    }
}

std::size_t SlabPool::SlabOf(SizeClass& c, const std::byte* p) {
    // std::less orders pointers into different blocks, which a plain < does not guarantee.
    const std::less<const std::byte*> before;
    const auto holds = [&](std::size_t i) {
        return !before(p, c.slabs[i].base) && before(p, c.slabs[i].base + kSlabBytes);
    };
    if (c.lastFreed < c.slabs.size() && holds(c.lastFreed)) {
        return c.lastFreed;
    }
    // The last slab that starts at or below p, found without branches on the comparisons
    // (a search over a large level's slabs mispredicts half of them otherwise).
    std::size_t at = 0;
    // Five slabs narrow to 3, 2 and then 1 candidates, with at as the first of them.
    for (std::size_t n = c.slabs.size(); n > 1;) {
        const std::size_t half = n / 2;
        at = before(p, c.slabs[at + half].base) ? at : at + half;
        n -= half;
    }
    assert(!c.slabs.empty() && holds(at) && "freed memory the pool did not hand out");
    c.lastFreed = at;
    return at;
}

void SlabPool::Free(void* p, std::size_t size) noexcept {
    if (p == nullptr) {
        return;
    }
    if (size > kLargest) {
        ::operator delete(p);
        return;
    }
    CheckThread();
    SizeClass& c = classes_[(std::max<std::size_t>(size, 1) - 1) / kGrain];
    const std::size_t index = SlabOf(c, static_cast<const std::byte*>(p));
    Slab& slab = c.slabs[index];
    assert(static_cast<std::size_t>(static_cast<const std::byte*>(p) - slab.base) % c.slotBytes ==
           0);
    *static_cast<void**>(p) = slab.freed;
    slab.freed = p;
    // Poisoned only after the link is written into the slot; Take lifts the poison before it reads
    // that link.
    Poison(p, c.slotBytes);
    --slab.live;
    // This slab has a free slot again, so the next scan must not start beyond it.
    c.scanFrom = std::min(c.scanFrom, index);
    if (slab.live > 0) {
        if (c.room == kNone) {
            c.room = index;
        }
        return;
    }
    if (c.empty == kNone) {
        // Kept, and handed out from the front again: a level loaded after this one is laid
        // out as neatly as the first.
        slab.touched = 0;
        slab.freed = nullptr;
        c.empty = index;
        if (c.room == index) {
            c.room = kNone;
        }
        return;
    }
    // One empty slab is already kept, so this one goes back to the heap; the slab reference
    // dangles afterwards.
    Release(c, index);
}

// The kept empty slab is counted in slabs, while blocks above kLargest appear in neither number.
SlabPool::Usage SlabPool::Measure() const {
    Usage usage;
    for (const SizeClass& c : classes_) {
        usage.slabs += c.slabs.size();
        for (const Slab& slab : c.slabs) {
            usage.liveSlots += slab.live;
        }
    }
    return usage;
}

} // namespace Engine
