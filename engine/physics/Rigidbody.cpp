/*
 * Holds a rigid body's settings and passes them to PhysicsWorld, and converts its axis constraints
 * to and from JSON. Enabling registers the component with the world and disabling unregisters it;
 * in between, a changed setting goes through Changed, which asks the world to refresh the body.
 * Velocities and forces take another path: they are stored in members shared with the world, a
 * friend class, with forces summed until a step takes them. A kinematic body drops both.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace Engine {

ENGINE_REGISTER_COMPONENT(Rigidbody, "Rigidbody",
                          "A body the physics moves (or the scene, when kinematic); its shape is "
                          "the colliders on and below its object.")

namespace {
// Order matters: Write takes the first six entries as the single axes, so a new combined name
// belongs after them.
constexpr std::array<std::pair<const char*, std::uint32_t>, 9> kConstraintNames{{
    {"FreezePositionX", FreezePositionX},
    {"FreezePositionY", FreezePositionY},
    {"FreezePositionZ", FreezePositionZ},
    {"FreezeRotationX", FreezeRotationX},
    {"FreezeRotationY", FreezeRotationY},
    {"FreezeRotationZ", FreezeRotationZ},
    {"FreezePosition", FreezePosition},
    {"FreezeRotation", FreezeRotation},
    {"FreezeAll", FreezeAll},
}};
} // namespace

std::string FieldCodec<RigidbodyConstraints>::Kind() {
    std::string names;
    for (const auto& [name, bits] : kConstraintNames) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return "list of " + names;
}

Json FieldCodec<RigidbodyConstraints>::Schema() {
    Json names = Json::array();
    for (const auto& [name, bits] : kConstraintNames) {
        names.push_back(name);
    }
    return {{"type", "array"}, {"items", {{"enum", names}}}};
}

// Names combine by OR, so repeats and overlaps do no harm and an empty array gives FreezeNone. The
// target is assigned only after the last name is accepted, so a throw leaves it as it was.
void FieldCodec<RigidbodyConstraints>::Read(RigidbodyConstraints& v, const Json& j, ReadContext&) {
    if (!j.is_array()) {
        ThrowWrongType("an array of constraint names", j);
    }
    std::uint32_t bits = 0;
    for (const Json& item : j) {
        if (!item.is_string()) {
            ThrowWrongType("a constraint name", item);
        }
        const std::string name = item.get<std::string>();
        const auto found = std::find_if(kConstraintNames.begin(), kConstraintNames.end(),
                                        [&](const auto& n) { return name == n.first; });
        if (found == kConstraintNames.end()) {
            throw FieldError("unknown constraint '" + name +
                             "' (FreezePositionX/Y/Z, FreezeRotationX/Y/Z, FreezePosition, "
                             "FreezeRotation, FreezeAll)");
        }
        bits |= found->second;
    }
    v = static_cast<RigidbodyConstraints>(bits);
}

// FreezePosition, bits 2 + 4 + 8 = 14, comes out as its three axis names; no constraints give an
// empty array.
Json FieldCodec<RigidbodyConstraints>::Write(const RigidbodyConstraints& v, WriteContext&) {
    Json out = Json::array();
    // The six single axes only, so the file reads back to the same bits.
    for (size_t i = 0; i < 6; ++i) {
        if ((v & kConstraintNames[i].second) != 0) {
            out.push_back(kConstraintNames[i].first);
        }
    }
    return out;
}

void Rigidbody::Reflect(Fields<Rigidbody>& f) {
    f.Field("_mass", &Rigidbody::_mass)
        .Field("_drag", &Rigidbody::_drag)
        .Field("_angularDrag", &Rigidbody::_angularDrag)
        .Field("_useGravity", &Rigidbody::_useGravity)
        .Field("_isKinematic", &Rigidbody::_isKinematic)
        .Field("_constraints", &Rigidbody::_constraints);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Register(*this);
}

void Rigidbody::OnDisable() {
    PhysicsWorld::Get().Unregister(*this);
}

// Without a world record the new value just stays in its field.
void Rigidbody::Changed() {
    if (physicsBody_ != nullptr) {
        PhysicsWorld::Get().Refresh(*this);
    }
}

void Rigidbody::SetMass(float mass) {
    _mass = mass;
    Changed();
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic != _isKinematic) {
        _isKinematic = kinematic;
        Changed();
    }
}

void Rigidbody::SetUseGravity(bool useGravity) {
    _useGravity = useGravity;
    Changed();
}

void Rigidbody::SetConstraints(std::uint32_t constraints) {
    // Bits outside the six axes are dropped: 0xFF is kept as 0x7E.
    _constraints = static_cast<RigidbodyConstraints>(constraints & FreezeAll);
    Changed();
}

void Rigidbody::SetDrag(float drag) {
    _drag = drag;
    Changed();
}

void Rigidbody::SetAngularDrag(float drag) {
    _angularDrag = drag;
    Changed();
}

void Rigidbody::SetVelocity(glm::vec3 velocity) {
    if (!_isKinematic) {
        velocity_ = velocity;
        // One flag serves both velocities, so it does not tell which of them was set.
        velocitySet_ = true;
    }
}

void Rigidbody::SetAngularVelocity(glm::vec3 velocity) {
    if (!_isKinematic) {
        angularVelocity_ = velocity;
        velocitySet_ = true;
    }
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    if (_isKinematic) {
        return;
    }
    // Keeps the impulse division finite for a zero or negative mass.
    const float mass = std::max(_mass, 1e-6f);
    switch (mode) {
    case ForceMode::Force:
        pendingForce_ += force;
        break;
    case ForceMode::Acceleration:
        // Stored as a force, so the mass cancels in the step: 3 at mass 2 waits as 6 newtons.
        pendingForce_ += force * mass;
        break;
    case ForceMode::Impulse:
        // Divided by the mass at the time of the call; a later SetMass does not alter it.
        pendingVelocityChange_ += force / mass;
        break;
    case ForceMode::VelocityChange:
        pendingVelocityChange_ += force;
        break;
    }
}

void Rigidbody::AddExplosionForce(float force, glm::vec3 position, float radius,
                                  float upwardsModifier, ForceMode mode) {
    if (_isKinematic) {
        return;
    }
    const glm::vec3 body = WorldCenterOfMass();
    const float distance = glm::length(body - position);
    // Bodies at the radius or beyond are not pushed, so a radius of 0 (or less, or not a
    // number) reaches nothing, not everything.
    if (!(distance < radius)) {
        return;
    }
    // Here 0 <= distance < radius, so the division is sound and the factor lies above 0 and up to
    // 1: distance 4 of radius 10 leaves 0.6 of the force.
    const float falloff = 1.0f - distance / radius;
    // Lowering the centre tilts only the direction, as the vector is normalised and the falloff
    // uses the true distance. A body 3 to the side with a modifier of 4 gets (3, 4, 0) / 5 = (0.6,
    // 0.8, 0).
    glm::vec3 away = body - (position - glm::vec3(0, upwardsModifier, 0));
    const float length = glm::length(away);
    // A body right at the centre has no direction away from it; it is thrown upwards.
    away = length > 1e-6f ? away / length : glm::vec3(0, 1, 0);
    AddForce(away * (force * falloff), mode);
}

// Until the world has a record of the body, its object's position stands in.
glm::vec3 Rigidbody::WorldCenterOfMass() const {
    return physicsBody_ != nullptr ? PhysicsWorld::Get().CenterOfMass(*this)
                                   : GetTransform().Position();
}

} // namespace Engine
