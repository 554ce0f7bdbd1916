#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace Engine {

class PhysicsWorld;

// How a force given to a rigid body acts.
enum class ForceMode {
    Force,          // continuous, in newtons: over one step the velocity changes by F * dt / m
    Acceleration,   // continuous, ignoring the mass: dv = a * dt
    Impulse,        // at once, in newton-seconds: dv = J / m
    VelocityChange, // at once, ignoring the mass
};

// Axes along which the physics may not move or turn a body (world axes).
enum RigidbodyConstraints : std::uint32_t {
    FreezeNone = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

// In files: an array of the names above, for example ["FreezePositionX", "FreezeRotation"].
template <> struct FieldCodec<RigidbodyConstraints> {
    static void Read(RigidbodyConstraints& v, const Json& j, ReadContext& ctx);
    static std::string Kind();
    static Json Schema();
    static Json Write(const RigidbodyConstraints& v, WriteContext& ctx);
    static void Copy(const RigidbodyConstraints& a, RigidbodyConstraints& b, CopyContext&) {
        b = a;
    }
};

// A body the physics moves (simulated) or that the scene moves (kinematic). Its shape is made
// of the colliders on its object and below it (down to the next rigid body). A simulated
// body writes its placement back to its object after every physics step; a kinematic one
// follows its object and pushes simulated bodies out of its way.
class Rigidbody : public Component {
public:
    float Mass() const { return _mass; }
    void SetMass(float mass);
    bool IsKinematic() const { return _isKinematic; }
    void SetKinematic(bool kinematic);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool useGravity);
    std::uint32_t Constraints() const { return _constraints; }
    void SetConstraints(std::uint32_t constraints);
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);

    // Velocities in world units (per second; radians per second), as of the last step.
    glm::vec3 Velocity() const { return velocity_; }
    void SetVelocity(glm::vec3 velocity);
    glm::vec3 AngularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(glm::vec3 velocity);

    // Forces act at the next physics step (the one under way when called from
    // OnPhysicsStep). A kinematic body ignores them.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    // A push away from `position` that fades linearly with the body's distance from it (to its
    // centre of mass), to nothing at `radius`: bodies at the radius or beyond, and so every
    // body for a radius of 0, are not pushed. The direction is taken from a centre lowered by
    // `upwardsModifier`, which lifts bodies; a body exactly at that centre is pushed straight
    // up.
    void AddExplosionForce(float force, glm::vec3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // The body's centre of mass in the world.
    glm::vec3 WorldCenterOfMass() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(Fields<Rigidbody>& f);

private:
    friend class PhysicsWorld;

    void Changed();

    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    RigidbodyConstraints _constraints = FreezeNone;

    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    bool velocitySet_ = false;
    // Forces waiting for the next step: continuous force in newtons, and instant change of
    // velocity.
    glm::vec3 pendingForce_{0.0f};
    glm::vec3 pendingVelocityChange_{0.0f};
    void* physicsBody_ = nullptr; // the world's record while registered
};

} // namespace Engine
