/*
 * Puts box, sphere and capsule colliders into the physics world on enabling, takes them out on
 * disabling and draws their outlines. Each kind describes its volume through GetShape, and
 * DrawDebug builds its lines from that description. The setters store the new value first and then
 * call ShapeChanged, because the world is handed only the collider, not the value. Without a
 * physicsEntry_ a change is just stored.
 */
#include "engine/physics/Collider.h"

#include "engine/render/DebugDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorld.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(BoxCollider, "BoxCollider", "A box that collides, solid or as a trigger.")
ENGINE_REGISTER_COMPONENT(SphereCollider, "SphereCollider",
                          "A sphere that collides, solid or as a trigger.")
ENGINE_REGISTER_COMPONENT(CapsuleCollider, "CapsuleCollider",
                          "A capsule that collides, solid or as a trigger.")

// The world draws the colliders it has when the debug view asks, so that enabling one
// costs nothing for a view that is off.
void Collider::OnEnable() {
    PhysicsWorld::Get().Register(*this);
}

void Collider::OnDisable() {
    PhysicsWorld::Get().Unregister(*this);
}

// The volume in wire lines, green for solids and cyan for triggers, through the object's
// whole transform so that scaled and turned colliders show as the physics sees them.
void Collider::DrawDebug() {
    const Color color = _isTrigger ? Color{0, 0.9f, 0.9f, 1} : Color{0.2f, 1, 0.2f, 1};
    const glm::mat4 toWorld = GetTransform().LocalToWorld();
    // The centre is added before the matrix is applied, so the offset is scaled and turned along
    // with the object.
    auto line = [&](glm::vec3 a, glm::vec3 b) {
        DebugDraw::Line(glm::vec3(toWorld * glm::vec4(_center + a, 1)),
                        glm::vec3(toWorld * glm::vec4(_center + b, 1)), color);
    };
    // Walks the circle in 24 steps of 15 degrees; the last step ends at the full turn and so
    // closes the ring. It is round only if u and v are perpendicular unit vectors, as the axes
    // passed below are.
    auto circle = [&](glm::vec3 middle, glm::vec3 u, glm::vec3 v, float r) {
        constexpr int kSegments = 24;
        for (int i = 0; i < kSegments; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / kSegments;
            const float b = 6.2831853f * static_cast<float>(i + 1) / kSegments;
            line(middle + r * (std::cos(a) * u + std::sin(a) * v),
                 middle + r * (std::cos(b) * u + std::sin(b) * v));
        }
    };
    const Shape shape = GetShape();
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    switch (shape.kind) {
    case Kind::Box: {
        const glm::vec3 h = shape.size * 0.5f;
        // Corners are numbered by sign: bit 0 is +x, bit 1 is +y, bit 2 is +z. An edge joins two
        // corners that differ in one bit and is drawn from the one with the bit clear, so the 12
        // edges come out once each. Corner 1, for example, draws to 3 and 5.
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 c((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
            for (int bit : {1, 2, 4}) {
                if ((i & bit) == 0) {
                    const int j = i | bit;
                    line(c, glm::vec3((j & 1) ? h.x : -h.x, (j & 2) ? h.y : -h.y,
                                      (j & 4) ? h.z : -h.z));
                }
            }
        }
        break;
    }
    case Kind::Sphere:
        circle({0, 0, 0}, x, y, shape.radius);
        circle({0, 0, 0}, y, z, shape.radius);
        circle({0, 0, 0}, z, x, shape.radius);
        break;
    case Kind::Capsule: {
        const glm::vec3 axes[3] = {x, y, z};
        const glm::vec3 a = axes[shape.axis];
        // The remainder wraps round to the two axes across the capsule: for axis 1, a is y, u is z
        // and v is x.
        const glm::vec3 u = axes[(shape.axis + 1) % 3];
        const glm::vec3 v = axes[(shape.axis + 2) % 3];
        // Distance from the middle to each cap's centre: height 2 and radius 0.5 give 0.5. A
        // height below twice the radius would turn negative, so it is held at 0 and the capsule is
        // drawn as a sphere.
        const float half = std::max(shape.height * 0.5f - shape.radius, 0.0f);
        for (float end : {-half, half}) {
            circle(a * end, u, v, shape.radius);
            circle(a * end, u, a, shape.radius);
            circle(a * end, v, a, shape.radius);
        }
        for (const glm::vec3& side : {u, -u, v, -v}) {
            line(side * shape.radius - a * half, side * shape.radius + a * half);
        }
        break;
    }
    }
}

void Collider::SetTrigger(bool trigger) {
    // An unchanged value skips the world's refresh.
    if (trigger != _isTrigger) {
        _isTrigger = trigger;
        ShapeChanged();
    }
}

void Collider::SetCenter(glm::vec3 center) {
    if (center != _center) {
        _center = center;
        ShapeChanged();
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    return physicsEntry_ != nullptr ? PhysicsWorld::Get().AttachedBody(*this) : nullptr;
}

void Collider::ShapeChanged() {
    if (physicsEntry_ != nullptr) {
        PhysicsWorld::Get().Refresh(*this);
    }
}

void BoxCollider::Reflect(Fields<BoxCollider>& f) {
    ReflectCommon(f);
    f.Field("_size", &BoxCollider::_size).Range(0, 10000);
}

void BoxCollider::SetSize(glm::vec3 size) {
    // Unlike SetCenter, this does not compare first, so setting the same size again still
    // refreshes a registered collider.
    _size = size;
    ShapeChanged();
}

Collider::Shape BoxCollider::GetShape() const {
    Shape s;
    // Only the members that belong to the kind are filled in; the others keep Shape's defaults, so
    // a reader must look at kind first.
    s.kind = Kind::Box;
    s.size = _size;
    return s;
}

void SphereCollider::Reflect(Fields<SphereCollider>& f) {
    ReflectCommon(f);
    f.Field("_radius", &SphereCollider::_radius).Range(0, 10000);
}

void SphereCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

Collider::Shape SphereCollider::GetShape() const {
    Shape s;
    s.kind = Kind::Sphere;
    s.radius = _radius;
    return s;
}

void CapsuleCollider::Reflect(Fields<CapsuleCollider>& f) {
    ReflectCommon(f);
    f.Field("_radius", &CapsuleCollider::_radius)
        .Range(0, 10000)
        .Field("_height", &CapsuleCollider::_height)
        .Range(0, 10000)
        .Field("_direction", &CapsuleCollider::_direction);
}

void CapsuleCollider::SetRadius(float radius) {
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    _height = height;
    ShapeChanged();
}

Collider::Shape CapsuleCollider::GetShape() const {
    Shape s;
    s.kind = Kind::Capsule;
    s.radius = _radius;
    s.height = _height;
    s.axis = _direction;
    return s;
}

} // namespace Engine
