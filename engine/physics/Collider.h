#pragma once

#include "engine/core/Component.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {

class Rigidbody;
class PhysicsWorld;

// A collision volume on a scene object, solid or a trigger. It takes part in the physics
// while it is enabled and its object is active. Sizes are in the object's own units: the
// object's scale (with its parents') scales them, and `_center` is an offset in the
// object's own axes.
//
// The collider belongs to the nearest rigid body on its object or above it; without one it
// is static. Contacts are reported only between two colliders of which at least one belongs
// to a rigid body (kinematic included).
class Collider : public Component {
public:
    enum class Kind { Box, Sphere, Capsule };
    // The volume as the physics builds it, before the object's scale.
    struct Shape {
        Kind kind = Kind::Box;
        glm::vec3 size{1.0f}; // box: full edge lengths
        float radius = 0.5f;  // sphere, capsule
        float height = 2.0f;  // capsule: end to end, caps included
        int axis = 1;         // capsule: 0 x, 1 y, 2 z
    };

    bool IsTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);
    glm::vec3 Center() const { return _center; }
    void SetCenter(glm::vec3 center);
    // The rigid body this collider belongs to while it takes part in the physics.
    Rigidbody* AttachedRigidbody() const;

    virtual Shape GetShape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    template <class T> static void ReflectCommon(Fields<T>& f) {
        f.Field("_isTrigger", &Collider::_isTrigger).Field("_center", &Collider::_center);
    }
    // Tells the world that the volume changed.
    void ShapeChanged();

    bool _isTrigger = false;
    glm::vec3 _center{0.0f};

private:
    friend class PhysicsWorld;
    void DrawDebug();
    void* physicsEntry_ = nullptr; // the world's record while registered
};

class BoxCollider : public Collider {
public:
    glm::vec3 Size() const { return _size; }
    void SetSize(glm::vec3 size);
    Shape GetShape() const override;
    static void Reflect(Fields<BoxCollider>& f);

private:
    glm::vec3 _size{1.0f};
};

class SphereCollider : public Collider {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    Shape GetShape() const override;
    static void Reflect(Fields<SphereCollider>& f);

private:
    float _radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    Shape GetShape() const override;
    static void Reflect(Fields<CapsuleCollider>& f);

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1; // the capsule's long axis: 0 x, 1 y, 2 z
};

} // namespace Engine
