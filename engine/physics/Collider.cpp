#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsWorld.h"

namespace Engine {

ENGINE_REGISTER_COMPONENT(BoxCollider, "BoxCollider")
ENGINE_REGISTER_COMPONENT(SphereCollider, "SphereCollider")
ENGINE_REGISTER_COMPONENT(CapsuleCollider, "CapsuleCollider")

void Collider::OnEnable() {
    PhysicsWorld::Get().Register(*this);
}

void Collider::OnDisable() {
    PhysicsWorld::Get().Unregister(*this);
}

void Collider::SetTrigger(bool trigger) {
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
    f.Field("_size", &BoxCollider::_size);
}

void BoxCollider::SetSize(glm::vec3 size) {
    _size = size;
    ShapeChanged();
}

Collider::Shape BoxCollider::GetShape() const {
    Shape s;
    s.kind = Kind::Box;
    s.size = _size;
    return s;
}

void SphereCollider::Reflect(Fields<SphereCollider>& f) {
    ReflectCommon(f);
    f.Field("_radius", &SphereCollider::_radius);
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
        .Field("_height", &CapsuleCollider::_height)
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
