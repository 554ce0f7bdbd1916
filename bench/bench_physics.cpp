// One physics step of a level with coins (trigger spheres) and obstacles (solid boxes) laid
// along a path and a kinematic character running through them, in the engine's world and
// in bare Bullet doing the same work; and the load of the largest level, in path order.
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Runtime.h"

#include "bench/AllocationCounter.h"
#include "bench/BareBulletLevel.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

// Heap allocations, ours and Bullet's (the counter sees both), so the benchmarks show that a
// step with nothing new makes none.
using Bench::allocations;

using Bench::kRunSpeed;
using Bench::kStep;
constexpr float kCoinSpacing = 2.0f;

// Where the level's pieces stand: coins in three lanes every 2 units, obstacles spread
// evenly along the same stretch, beside the running lane so the character brushes past
// coins but never stops.
struct Layout {
    int coins, obstacles;
    float Length() const { return static_cast<float>(coins) * kCoinSpacing; }
    glm::vec3 Coin(int i) const {
        return {static_cast<float>(i % 3 - 1) * 1.5f, 1.0f, static_cast<float>(i) * kCoinSpacing};
    }
    glm::vec3 Obstacle(int i) const {
        const float z = Length() * (static_cast<float>(i) + 0.5f) / static_cast<float>(obstacles);
        return {i % 2 == 0 ? -3.0f : 3.0f, 0.5f, z};
    }
};

// ---- the engine's world ----

struct EngineLevel {
    explicit EngineLevel(Layout l) : layout(l) {
        Engine::SceneObject& ground = runtime.CreateObject("ground");
        ground.GetTransform().SetLocal({0, -0.5f, layout.Length() * 0.5f}, {1, 0, 0, 0},
                                       {10, 1, layout.Length() + 10});
        ground.AddComponent<Engine::BoxCollider>();
        for (int i = 0; i < layout.coins; ++i) {
            Engine::SceneObject& coin = runtime.CreateObject("coin");
            coin.GetTransform().SetPosition(layout.Coin(i));
            auto* s = coin.AddComponent<Engine::SphereCollider>();
            s->SetRadius(0.5f);
            s->SetTrigger(true);
        }
        for (int i = 0; i < layout.obstacles; ++i) {
            Engine::SceneObject& box = runtime.CreateObject("obstacle");
            box.GetTransform().SetPosition(layout.Obstacle(i));
            box.AddComponent<Engine::BoxCollider>();
        }
        character = &runtime.CreateObject("character");
        character->GetTransform().SetPosition({0, 0.9f, 0});
        character->AddComponent<Engine::Rigidbody>()->SetKinematic(true);
        character->AddComponent<Engine::BoxCollider>()->SetSize({0.8f, 1.8f, 0.8f});
    }
    void Step() {
        glm::vec3 p = character->GetTransform().Position();
        p.z += kRunSpeed * kStep;
        if (p.z > layout.Length()) {
            p.z = 0;
        }
        character->GetTransform().SetPosition(p);
        Engine::PhysicsWorld::Get().PhysicsStep(kStep);
    }

    Engine::Runtime runtime;
    Layout layout;
    Engine::SceneObject* character = nullptr;
};

void BM_EngineStep(benchmark::State& state) {
    EngineLevel level({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    for (int i = 0; i < 200; ++i) {
        level.Step(); // everything is in the world and every pair has met once
    }
    const std::size_t before = allocations;
    for (auto _ : state) {
        level.Step();
    }
    state.counters["allocs_per_step"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    state.counters["statics_moved"] =
        static_cast<double>(Engine::PhysicsWorld::Get().GetStats().staticsMovedLastStep);
}
BENCHMARK(BM_EngineStep)->Args({100, 20})->Args({1000, 100})->Args({10000, 1000});

// ---- bare Bullet, doing the same work ----

using Bench::BareLevel;

std::vector<glm::vec3> Coins(const Layout& l) {
    std::vector<glm::vec3> out;
    for (int i = 0; i < l.coins; ++i) {
        out.push_back(l.Coin(i));
    }
    return out;
}

std::vector<glm::vec3> Obstacles(const Layout& l) {
    std::vector<glm::vec3> out;
    for (int i = 0; i < l.obstacles; ++i) {
        out.push_back(l.Obstacle(i));
    }
    return out;
}

void BareStep(benchmark::State& state, bool tuned) {
    const Layout layout{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    BareLevel level(Coins(layout), Obstacles(layout), layout.Length(), tuned, true);
    for (int i = 0; i < 200; ++i) {
        level.Step();
    }
    const std::size_t before = allocations;
    for (auto _ : state) {
        level.Step();
    }
    state.counters["allocs_per_step"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(level.touching);
}
// The baseline: Bullet told what the engine's world tells it (static bounding boxes are not
// recomputed every step).
void BM_BareBulletStep(benchmark::State& state) {
    BareStep(state, true);
}
// Bullet as it comes: every static bounding box recomputed every step.
void BM_BareBulletStepDefaults(benchmark::State& state) {
    BareStep(state, false);
}
BENCHMARK(BM_BareBulletStep)->Args({100, 20})->Args({1000, 100})->Args({10000, 1000});
BENCHMARK(BM_BareBulletStepDefaults)->Args({100, 20})->Args({1000, 100})->Args({10000, 1000});

// ---- loading the largest level ----

// Creating the objects (in path order, as a level file lists them) until they are all in
// the world after the first step.
void BM_EngineLoadPathOrder(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto level = std::make_unique<EngineLevel>(
            Layout{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
        Engine::PhysicsWorld::Get().PhysicsStep(kStep);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
// Ten times the objects should take about ten times as long, not a hundred.
BENCHMARK(BM_EngineLoadPathOrder)
    ->Args({1000, 100})
    ->Args({10000, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BareLoad(benchmark::State& state, bool shuffled) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Layout layout{10000, 1000};
        auto level = std::make_unique<BareLevel>(Coins(layout), Obstacles(layout), layout.Length(),
                                                 true, shuffled);
        level->Step();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
void BM_BareBulletLoadPathOrder(benchmark::State& state) {
    BareLoad(state, false);
}
void BM_BareBulletLoadShuffled(benchmark::State& state) {
    BareLoad(state, true);
}
BENCHMARK(BM_BareBulletLoadPathOrder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_BareBulletLoadShuffled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
