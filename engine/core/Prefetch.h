#pragma once

// A pass over a large level's objects does not fit the processor's caches, and when it reaches
// each object through a pointer the processor cannot guess the next one: asking for the one a
// few places ahead overlaps the waits for memory.
#include <cstddef>

namespace Engine {

// Asks for every cache line of *p (its static type's size: the engine's part of a derived
// object, not the whole of it), to be read or, with the second form, written.
template <class T> void PrefetchForRead(const T* p) {
    const auto* bytes = reinterpret_cast<const char*>(p);
    for (std::size_t at = 0; at < sizeof(T); at += 64) {
        __builtin_prefetch(bytes + at, 0);
    }
}
template <class T> void PrefetchForWrite(const T* p) {
    const auto* bytes = reinterpret_cast<const char*>(p);
    for (std::size_t at = 0; at < sizeof(T); at += 64) {
        __builtin_prefetch(bytes + at, 1);
    }
}

} // namespace Engine
