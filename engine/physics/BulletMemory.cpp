#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace Engine::BulletMemory {

namespace {

// Bullet frees a block by its address alone, so each block starts with what the pool needs
// to take it back: where the slot begins and its size. Sixteen bytes keep the block as
// aligned as the slot is, with a 4-byte size_t (WebAssembly) as well.
struct alignas(16) Header {
    std::size_t offset; // from the slot's start to the block
    std::size_t total;  // the slot's size
};
constexpr std::size_t kHeader = 16;
static_assert(sizeof(Header) == kHeader);

// Never destroyed: Bullet objects held by statics may be freed after any static destructor.
SlabPool& Pool() {
    static SlabPool& pool = *new SlabPool;
    return pool;
}

Watcher watcher = nullptr;
std::size_t requests = 0;
bool installed = false;

void* Allocate(std::size_t size, std::size_t alignment) {
    assert(alignment > 0 && (alignment & (alignment - 1)) == 0 && "a power of two");
    ++requests;
    if (watcher != nullptr) {
        watcher(size);
    }
    // A slot (or a large block, from the heap) is aligned to the pool's alignment; more is
    // made by leaving room to move up. Bullet asks for 16 bytes, which the web's heap does
    // not give of itself.
    const std::size_t extra =
        alignment > SlabPool::kAlignment ? alignment - SlabPool::kAlignment : 0;
    if (size > std::numeric_limits<std::size_t>::max() - kHeader - extra) {
        throw std::bad_alloc(); // its sum would wrap round to a small block
    }
    const std::size_t total = kHeader + size + extra;
    auto* slot = static_cast<std::byte*>(Pool().Allocate(total));
    std::size_t offset = kHeader;
    if (extra > 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(slot) + kHeader;
        offset += (alignment - at % alignment) % alignment;
    }
    const Header header{offset, total};
    std::memcpy(slot + offset - kHeader, &header, kHeader);
    return slot + offset;
}

void* AllocateAligned(std::size_t size, int alignment) {
    return Allocate(size, alignment > 0 ? static_cast<std::size_t>(alignment) : 1);
}

void* AllocatePlain(std::size_t size) {
    return Allocate(size, SlabPool::kGrain);
}

void Free(void* p) {
    if (p == nullptr) {
        return;
    }
    auto* block = static_cast<std::byte*>(p);
    Header header{};
    std::memcpy(&header, block - kHeader, kHeader);
    Pool().Free(block - header.offset, header.total);
}

// Before every other static initialiser of the program (the priority), so before Bullet has
// handed out any block: every block it frees came from here.
struct Install {
    Install() {
        btAlignedAllocSetCustom(&AllocatePlain, &Free);
        btAlignedAllocSetCustomAligned(&AllocateAligned, &Free);
        installed = true;
    }
};
[[maybe_unused]] __attribute__((init_priority(101))) const Install install;

} // namespace

void Watch(Watcher w) {
    watcher = w;
}

std::size_t Requests() {
    return requests;
}

SlabPool::Usage PoolUsage() {
    return Pool().Measure();
}

bool Installed() {
    return installed;
}

} // namespace Engine::BulletMemory
