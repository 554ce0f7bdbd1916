#pragma once

#include "engine/core/SlabPool.h"

#include <cstddef>

namespace Engine::BulletMemory {

// Bullet's own blocks (its broadphase trees' nodes above all) come from a pool of the
// engine's (SlabPool), set as Bullet's allocator before main, so that a level's nodes are
// neighbours in memory and freeing them when the level goes frees slabs, not one small
// heap block per node. The pool's slabs and Bullet's larger blocks come from the ordinary
// operator new, so whoever counts the program's allocations sees them.
//
// Bullet's allocator must not be changed while any of its blocks exist: whoever wants to
// know what Bullet asks for watches here instead.

// Called with each block's size whenever Bullet asks for one, whether or not the heap is
// asked in turn; nullptr stops it.
using Watcher = void (*)(std::size_t size);
void Watch(Watcher watcher);

// Blocks Bullet has asked for since the program started.
std::size_t Requests();
// What the pool holds now.
SlabPool::Usage PoolUsage();
// Whether the pool is Bullet's allocator (it is from before main on).
bool Installed();

} // namespace Engine::BulletMemory
