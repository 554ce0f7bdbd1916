// Objects of one size made one after another are neighbours, memory is taken again or given
// back as objects go, and a pool's bookkeeping never hands one slot out twice.
#include "engine/core/SlabPool.h"
#include "tests/support/TestRuntime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Engine::SlabPool;

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(SlabPool, ObjectsOfOneSizeMadeInARowAreNeighboursWhateverIsMadeBetween) {
    struct Case {
        std::size_t size;
        std::size_t stride;
    };
    for (const Case c :
         {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{112, 112}, Case{1000, 1008}}) {
        SCOPED_TRACE(c.size);
        SlabPool pool;
        std::vector<void*> made;
        for (int i = 0; i < 8; ++i) {
            made.push_back(pool.Allocate(c.size));
            pool.Allocate(c.size + 16); // another size in between goes elsewhere
        }
        for (std::size_t i = 1; i < made.size(); ++i) {
            EXPECT_EQ(Address(made[i]) - Address(made[i - 1]), c.stride);
        }
        EXPECT_EQ(Address(made.front()) % 16, 0u);
    }
}

TEST(SlabPool, MemoryIsTakenAgainOrGivenBackWhateverTheOrderObjectsGoIn) {
    SlabPool pool;
    const std::size_t perSlab = SlabPool::kSlabBytes / 64;
    std::vector<void*> first;
    for (std::size_t i = 0; i < perSlab * 10; ++i) {
        first.push_back(pool.Allocate(64));
    }
    EXPECT_EQ(pool.Measure().slabs, 10u);
    for (int round = 0; round < 200; ++round) {
        std::vector<void*> made;
        for (std::size_t i = 0; i < perSlab * 10; ++i) {
            made.push_back(pool.Allocate(64));
        }
        // Given back in turn front first, back first, and from the middle outwards.
        if (round % 3 == 1) {
            std::reverse(made.begin(), made.end());
        } else if (round % 3 == 2) {
            std::rotate(made.begin(), made.begin() + static_cast<long>(made.size() / 2),
                        made.end());
        }
        for (void* p : made) {
            pool.Free(p, 64);
        }
    }
    EXPECT_EQ(pool.Measure().slabs, 11u);
    for (void* p : first) {
        pool.Free(p, 64);
    }
    // One empty slab is kept for what comes next, and it hands out from its front again.
    EXPECT_EQ(pool.Measure().slabs, 1u);
    EXPECT_EQ(pool.Measure().liveSlots, 0u);
    void* a = pool.Allocate(64);
    void* b = pool.Allocate(64);
    EXPECT_EQ(Address(b) - Address(a), 64u);
}

TEST(SlabPool, AFreedSlotIsTakenBeforeAnUntouchedOne) {
    SlabPool pool;
    void* a = pool.Allocate(48);
    void* b = pool.Allocate(48);
    pool.Free(a, 48);
    EXPECT_EQ(pool.Allocate(48), a);
    EXPECT_EQ(Address(pool.Allocate(48)) - Address(b), 48u);
}

// Objects that come and go one at a time, the oldest going as a new one is made, reuse the
// slot just freed (still in the cache) wherever the oldest one's slab is, and take no slab.
TEST(SlabPool, AnObjectMadeAsTheOldestGoesTakesItsSlot) {
    SlabPool pool;
    const std::size_t perSlab = SlabPool::kSlabBytes / 64;
    std::deque<void*> made;
    for (std::size_t i = 0; i < perSlab * 3 + perSlab / 2; ++i) {
        made.push_back(pool.Allocate(64));
    }
    const std::size_t slabs = pool.Measure().slabs;
    for (std::size_t i = 0; i < perSlab * 8; ++i) {
        void* gone = made.front();
        made.pop_front();
        pool.Free(gone, 64);
        made.push_back(pool.Allocate(64));
        ASSERT_EQ(made.back(), gone) << "step " << i;
    }
    EXPECT_EQ(pool.Measure().slabs, slabs);
}

// Every live block is filled with its own pattern; a slot handed out twice, or a freed
// slot's link written into a live block, breaks another block's pattern.
TEST(SlabPool, RandomMakingAndFreeingNeverSharesASlot) {
    SlabPool pool;
    struct Block {
        unsigned char* p;
        std::size_t size;
        unsigned char mark;
    };
    std::vector<Block> live;
    std::mt19937 random(7);
    const std::size_t sizes[] = {8, 24, 64, 200, 1024, 3000};
    for (int step = 0; step < 40000; ++step) {
        const bool make = live.empty() || random() % 100 < (step < 20000 ? 60u : 35u);
        if (make) {
            const std::size_t size = sizes[random() % std::size(sizes)];
            auto* p = static_cast<unsigned char*>(pool.Allocate(size));
            const auto mark = static_cast<unsigned char>(step);
            std::memset(p, mark, size);
            live.push_back({p, size, mark});
            continue;
        }
        const std::size_t at = random() % live.size();
        const Block block = live[at];
        for (std::size_t i = 0; i < block.size; ++i) {
            ASSERT_EQ(block.p[i], block.mark) << "step " << step;
        }
        pool.Free(block.p, block.size);
        live[at] = live.back();
        live.pop_back();
    }
    std::size_t pooled = 0;
    for (const Block& block : live) {
        pooled += block.size <= SlabPool::kLargest ? 1 : 0;
        for (std::size_t i = 0; i < block.size; ++i) {
            ASSERT_EQ(block.p[i], block.mark);
        }
    }
    EXPECT_EQ(pool.Measure().liveSlots, pooled);
    for (const Block& block : live) {
        pool.Free(block.p, block.size);
    }
    EXPECT_LE(pool.Measure().slabs, std::size(sizes));
}

struct Ticking : Engine::Component {
    long ticks = 0;
    void OnFrame() override { ++ticks; }
};
struct Bulky : Engine::Component {
    char payload[200] = {};
};

// A level's components of one type, made with other components and objects in between,
// are neighbours apart from where one slab ends and the next begins; loading the level
// again and again takes the same memory.
TEST(ComponentMemory, AScenesComponentsAreNeighboursAndGoWithTheScene) {
    TestSupport::TestRuntime runtime;
    const std::size_t count = 500;
    const std::size_t slot = (sizeof(Ticking) + 15) / 16 * 16;
    const std::size_t slabs = count / (SlabPool::kSlabBytes / slot) + 1;
    std::size_t slabsAfterFirst = 0;
    for (int round = 0; round < 50; ++round) {
        runtime->CreateScene("level");
        std::vector<Ticking*> made;
        for (std::size_t i = 0; i < count; ++i) {
            Engine::SceneObject& object = runtime->CreateObject("o");
            object.AddComponent<Bulky>();
            made.push_back(object.AddComponent<Ticking>());
        }
        std::size_t breaks = 0;
        for (std::size_t i = 1; i < made.size(); ++i) {
            breaks += Address(made[i]) - Address(made[i - 1]) == slot ? 0 : 1;
        }
        EXPECT_LT(breaks, slabs);
        runtime->RunFrames(2);
        EXPECT_EQ(made.back()->ticks, 2);
        if (round == 0) {
            slabsAfterFirst = Engine::Component::PoolUsage().slabs;
        }
    }
    EXPECT_EQ(Engine::Component::PoolUsage().slabs, slabsAfterFirst);
}

// A bundled level, with every kind of component the game has, restarted again and again:
// the memory its objects and components take comes back each time. The next level is
// built before the last one goes, so which slab a size keeps empty may differ from round
// to round: the slabs may not grow past what the first rounds took.
TEST(ComponentMemory, RestartingALevelDoesNotGrowThePools) {
    TestSupport::TestRuntime runtime(TestSupport::BundledContent());
    const int level = TestSupport::BundledLevelId("Level1");
    struct Pool {
        const char* name;
        Engine::SlabPool::Usage (*measure)();
        std::size_t liveSlots = 0;
        std::size_t mostSlabs = 0;
    };
    Pool pools[] = {{"components", &Engine::Component::PoolUsage},
                    {"scene objects", &Engine::SceneObject::PoolUsage}};
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(runtime->LoadSceneNow(level));
        runtime->RunFrames(2);
        for (Pool& pool : pools) {
            const Engine::SlabPool::Usage now = pool.measure();
            if (round == 1) {
                pool.liveSlots = now.liveSlots;
                ASSERT_GT(pool.liveSlots, 100u) << pool.name;
            } else if (round > 1) {
                ASSERT_EQ(now.liveSlots, pool.liveSlots) << pool.name << ", round " << round;
            }
            if (round < 10) {
                pool.mostSlabs = std::max(pool.mostSlabs, now.slabs);
            } else {
                ASSERT_LE(now.slabs, pool.mostSlabs) << pool.name << ", round " << round;
            }
        }
    }
}

// Objects made one after another are neighbours, with their components and their lists
// of components made in between.
TEST(ComponentMemory, AScenesObjectsAreNeighbours) {
    TestSupport::TestRuntime runtime;
    const std::size_t slot = (sizeof(Engine::SceneObject) + 15) / 16 * 16;
    const std::size_t count = 200;
    std::vector<Engine::SceneObject*> made;
    for (std::size_t i = 0; i < count; ++i) {
        Engine::SceneObject& object = runtime->CreateObject("o");
        object.AddComponent<Ticking>();
        object.AddComponent<Bulky>();
        made.push_back(&object);
    }
    std::size_t breaks = 0;
    for (std::size_t i = 1; i < made.size(); ++i) {
        breaks += Address(made[i]) - Address(made[i - 1]) == slot ? 0 : 1;
    }
    EXPECT_LT(breaks, count / (SlabPool::kSlabBytes / slot) + 1);
}

#if defined(__SANITIZE_ADDRESS__)
// The pools keep slots they have taken back poisoned, so the sanitizer still catches a
// component or an object used after it was destroyed.
TEST(ComponentMemoryDeathTest, UsingADestroyedComponentIsReported) {
    EXPECT_DEATH(
        {
            TestSupport::TestRuntime runtime;
            Engine::SceneObject& object = runtime->CreateObject("o");
            Ticking* gone = object.AddComponent<Ticking>();
            runtime->Destroy(object);
            runtime->RunFrames(1);
            [[maybe_unused]] volatile long ticks = gone->ticks;
        },
        "use-after-poison");
}

TEST(ComponentMemoryDeathTest, UsingADestroyedObjectIsReported) {
    EXPECT_DEATH(
        {
            TestSupport::TestRuntime runtime;
            Engine::SceneObject* gone = &runtime->CreateObject("o");
            runtime->Destroy(*gone);
            runtime->RunFrames(1);
            [[maybe_unused]] volatile bool active = gone->ActiveSelf();
        },
        "use-after-poison");
}
#endif

} // namespace
