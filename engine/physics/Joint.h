#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace Engine {

class PhysicsWorld;

// Holds the rigid body on its object together with `_connectedBody`, at `_anchor` (a point in
// the object's own units, like a collider's centre). The two bodies keep the relative
// placement they had when the joint first took hold (the scene's, for a joint loaded with
// its scene), within the freedom the kind of joint leaves. Both bodies must exist and
// differ: a scene file that breaks this is refused. A joint takes part while it is enabled
// and active; kinematic bodies move the bodies joined to them.
class Joint : public Component {
public:
    enum class Kind { Fixed, Hinge, ConeTwist };
    virtual Kind GetKind() const = 0;

    Rigidbody* ConnectedBody() const { return _connectedBody.Get(); }
    // A change takes hold again from the placement the two bodies have at the next step.
    void SetConnectedBody(Rigidbody* body);
    glm::vec3 Anchor() const { return _anchor; }
    void SetAnchor(glm::vec3 anchor);
    // By default the two joined bodies pass through each other.
    bool EnableCollision() const { return _enableCollision; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    template <class T> static void ReflectCommon(Fields<T>& f) {
        f.Field("_connectedBody", &Joint::_connectedBody)
            .Field("_anchor", &Joint::_anchor)
            .Field("_enableCollision", &Joint::_enableCollision)
            .Check(&Joint::CheckBodies<T>);
    }

private:
    friend class PhysicsWorld;
    template <class T> static void CheckBodies(const T& joint) { joint.CheckBodiesOf(); }
    void CheckBodiesOf() const;
    void Changed();

    Ref<Rigidbody> _connectedBody;
    glm::vec3 _anchor{0.0f};
    bool _enableCollision = false;
    void* physicsJoint_ = nullptr; // the world's record while registered
};

// No freedom at all: the two bodies move as one.
class FixedJoint : public Joint {
public:
    Kind GetKind() const override { return Kind::Fixed; }
    static void Reflect(Fields<FixedJoint>& f);
};

// Turns about `_axis` (in the object's own axes) only, between `_lowerLimit` and
// `_upperLimit` degrees from where it started when `_useLimits` is set.
class HingeJoint : public Joint {
public:
    Kind GetKind() const override { return Kind::Hinge; }
    glm::vec3 Axis() const { return _axis; }
    bool UseLimits() const { return _useLimits; }
    float LowerLimit() const { return _lowerLimit; }
    float UpperLimit() const { return _upperLimit; }
    static void Reflect(Fields<HingeJoint>& f);

private:
    glm::vec3 _axis{1, 0, 0};
    bool _useLimits = false;
    float _lowerLimit = -90.0f;
    float _upperLimit = 90.0f;
};

// A shoulder: the connected body swings within a cone of `_swingLimit` degrees around
// `_axis` and twists about it by at most `_twistLimit` degrees either way.
class ConeTwistJoint : public Joint {
public:
    Kind GetKind() const override { return Kind::ConeTwist; }
    glm::vec3 Axis() const { return _axis; }
    float SwingLimit() const { return _swingLimit; }
    float TwistLimit() const { return _twistLimit; }
    static void Reflect(Fields<ConeTwistJoint>& f);

private:
    glm::vec3 _axis{0, 1, 0};
    float _swingLimit = 45.0f;
    float _twistLimit = 20.0f;
};

} // namespace Engine
