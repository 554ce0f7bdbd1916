#pragma once

#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/runtime/Runtime.h"

#include <cstddef>
#include <glm/glm.hpp>
#include <memory>

namespace Engine {

class Collider;
class Joint;
class Rigidbody;

struct RaycastHit {
    glm::vec3 point{0.0f};  // where the cast first touched the collider's surface
    glm::vec3 normal{0.0f}; // the surface normal there, towards the cast
    float distance = 0;     // how far the cast travelled to the hit
    Collider* collider = nullptr;
};

// Whether a query sees trigger volumes.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

// The runtime's physics: a Bullet world that mirrors the active colliders and rigid bodies.
//
// Every physics step, after the components' OnPhysicsStep: colliders and bodies added since
// the last step enter the world; kinematic and static ones whose transform moved are put
// where the scene has them (the others cost nothing); the world steps; simulated bodies
// write their placement back to their objects; then contact-end, contact-begin and
// trigger-enter calls go out, each in the order of the two colliders' creation.
class PhysicsWorld final : public System {
public:
    // Bullet's pools and lists have room for this many pairs at once (the bundled levels reach
    // 34), so pairs that begin and end within it allocate nothing in Bullet; past it, Bullet
    // takes each new pair's memory from the heap.
    static constexpr int kContactRoom = 256;

    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current runtime's world.
    static PhysicsWorld& Get();

    void PhysicsStep(float dt) override;
    // A scene's static colliders leave Bullet's broadphase together when its unload ends.
    void SceneUnloadBegins() override;
    void SceneUnloadEnds() override;

    const PhysicsSettings& Settings() const;
    bool LayersCollide(int a, int b) const;
    // Takes effect for pairs that meet from now on; reports already follow it.
    void SetLayersCollide(int a, int b, bool collide);
    glm::vec3 Gravity() const;
    void SetGravity(glm::vec3 gravity);
    bool QueriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);

    // Sweeps a sphere from `origin` along `direction` for at most `maxDistance` and reports
    // the first collider on a layer of `mask` that it touches. Colliders that the sphere
    // already overlaps where it starts are not hits. The cast sees the world as of the last
    // step, plus what was added since.
    bool SphereCast(glm::vec3 origin, float radius, glm::vec3 direction, RaycastHit& hit,
                    float maxDistance, LayerMask mask,
                    QueryTriggers triggers = QueryTriggers::UseGlobal);

    struct Stats {
        std::size_t staticColliders = 0; // colliders without a rigid body, in the world
        std::size_t bodies = 0;          // rigid bodies
        std::size_t waiting = 0;         // added, entering the world at the next step
        std::size_t touchingPairs = 0;   // pairs in contact or overlapping after the last step
        std::size_t staticsMovedLastStep = 0;
    };
    Stats GetStats() const;

    // For Collider, Joint and Rigidbody.
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Refresh(Collider& collider);
    void Register(Joint& joint);
    void Unregister(Joint& joint);
    void Refresh(Joint& joint);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Refresh(Rigidbody& body);
    Rigidbody* AttachedBody(const Collider& collider) const;
    glm::vec3 CenterOfMass(const Rigidbody& body) const;

private:
    // The debug view's request: every collider in the world draws its volume.
    void DrawColliders();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Engine
