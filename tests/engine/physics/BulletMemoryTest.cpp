// Bullet's blocks come from the engine's pool: they are aligned as asked, neighbours when
// asked for in a row, every request is seen, a level's blocks come back when it goes, and a
// block used after Bullet freed it is still reported under the address sanitizer.
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "tests/support/TestRuntime.h"

#include <LinearMath/btAlignedAllocator.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <vector>

namespace {

namespace BulletMemory = Engine::BulletMemory;

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(BulletMemory, IsBulletsAllocatorFromTheStart) {
    EXPECT_TRUE(BulletMemory::Installed());
}

// Each block filled whole while the others live: one that overlaps another, or the pool's
// record of it, breaks a neighbour's fill (and the sanitizer reports a write past a slot).
TEST(BulletMemory, BlocksAreAlignedAsAskedAndKeepToThemselves) {
    struct Case {
        std::size_t size;
        int alignment;
    };
    const Case cases[] = {{1, 16},    {48, 16},    {56, 16},   {100, 32},  {64, 64},
                          {1000, 16}, {1020, 128}, {5000, 16}, {5000, 64}, {0, 16}};
    const std::size_t before = BulletMemory::PoolUsage().liveSlots;
    std::vector<unsigned char*> made;
    for (const Case& c : cases) {
        auto* p = static_cast<unsigned char*>(btAlignedAlloc(c.size, c.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Address(p) % static_cast<std::size_t>(c.alignment), 0u)
            << c.size << " bytes aligned to " << c.alignment;
        std::memset(p, static_cast<int>(made.size()), c.size);
        made.push_back(p);
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        for (std::size_t b = 0; b < cases[i].size; ++b) {
            ASSERT_EQ(made[i][b], static_cast<unsigned char>(i)) << "block " << i;
        }
    }
    for (unsigned char* p : made) {
        btAlignedFree(p);
    }
    btAlignedFree(nullptr);
    EXPECT_EQ(BulletMemory::PoolUsage().liveSlots, before);
}

// A size whose sum with the block's record and its room to align would wrap round is
// refused, not met with a small block that the caller then writes far past.
TEST(BulletMemory, ASizeBeyondWhatCanBeAddressedIsRefused) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    const struct {
        std::size_t size;
        int alignment;
    } cases[] = {{kMax, 16}, {kMax - 15, 16}, {kMax - 40, 64}};
    const std::size_t before = BulletMemory::PoolUsage().liveSlots;
    for (const auto& c : cases) {
        EXPECT_THROW(btAlignedAlloc(c.size, c.alignment), std::bad_alloc) << c.size;
    }
    EXPECT_EQ(BulletMemory::PoolUsage().liveSlots, before);
}

TEST(BulletMemory, BlocksOfOneSizeAskedForInARowAreNeighbours) {
    std::vector<void*> made;
    for (int i = 0; i < 16; ++i) {
        made.push_back(btAlignedAlloc(48, 16));
    }
    std::size_t neighbours = 0;
    for (std::size_t i = 1; i < made.size(); ++i) {
        neighbours += Address(made[i]) - Address(made[i - 1]) == 64 ? 1 : 0; // with the record
    }
    EXPECT_GE(neighbours, made.size() - 2); // one slab may end among them
    for (void* p : made) {
        btAlignedFree(p);
    }
}

std::size_t watched = 0;

TEST(BulletMemory, AWatcherSeesEveryRequest) {
    watched = 0;
    const std::size_t requests = BulletMemory::Requests();
    BulletMemory::Watch([](std::size_t) { ++watched; });
    std::vector<void*> made;
    for (int i = 0; i < 10; ++i) {
        made.push_back(btAlignedAlloc(static_cast<std::size_t>(40 + 300 * i), 16));
    }
    BulletMemory::Watch(nullptr);
    made.push_back(btAlignedAlloc(40, 16)); // counted, not watched
    for (void* p : made) {
        btAlignedFree(p);
    }
    EXPECT_EQ(watched, 10u);
    EXPECT_EQ(BulletMemory::Requests() - requests, 11u);
}

// A level of colliders loaded and unloaded again and again: the tree nodes, shapes' and
// pairs' blocks Bullet took for it come back each time.
TEST(BulletMemory, ALevelsBlocksComeBackWhenItGoes) {
    TestSupport::TestRuntime runtime;
    Engine::SlabPool::Usage second;
    for (int round = 0; round < 20; ++round) {
        runtime->CreateScene("level");
        for (int i = 0; i < 300; ++i) {
            Engine::SceneObject& o = runtime->CreateObject("box");
            o.GetTransform().SetPosition(
                {static_cast<float>(i % 20), 0, static_cast<float>(i / 20)});
            o.AddComponent<Engine::BoxCollider>();
        }
        runtime->RunFrames(4);
        const Engine::SlabPool::Usage now = BulletMemory::PoolUsage();
        if (round == 1) {
            second = now;
            ASSERT_GT(second.liveSlots, 300u); // a tree leaf a collider at least
        } else if (round > 1) {
            ASSERT_EQ(now.slabs, second.slabs) << "round " << round;
            ASSERT_EQ(now.liveSlots, second.liveSlots) << "round " << round;
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
TEST(BulletMemoryDeathTest, UsingAFreedBlockIsReported) {
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile char*>(btAlignedAlloc(48, 16));
            p[0] = 1;
            btAlignedFree(const_cast<char*>(p));
            [[maybe_unused]] volatile char c = p[0];
        },
        "use-after-poison");
}
#endif

} // namespace
